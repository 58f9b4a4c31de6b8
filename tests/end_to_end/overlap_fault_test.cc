// SPDX-License-Identifier: MIT
// Fault tables of what happens at the same time as a visit, with the real
// program: another program writing player.dat, the file replaced or cut
// under the visit, the limits a board sets (file size, memory, descriptors),
// every signal that ends a program, a lock that cannot be made, two setups at
// once, and (as root) links and paths that KESH's user planted. In every row
// each completed deal is kept, or the sysop is told plainly that it could
// not be and what it was.
#include <sys/resource.h>
#include <sys/stat.h>

#include "fault_fixture.h"

namespace faults {
namespace {

class OverlapFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!support::BuiltPrograms().Ready()) GTEST_FAIL() << support::BuiltPrograms().missing;
  }
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The door's standard error, read once it has ended: a pipe, which no
// file-size limit cuts.
class StderrPipe {
 public:
  StderrPipe() {
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
  }
  ~StderrPipe() {
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  StderrPipe(const StderrPipe&) = delete;
  StderrPipe& operator=(const StderrPipe&) = delete;
  int WriteEnd() const { return fds_[1]; }
  std::string Text() {
    char buf[4096];
    ssize_t n;
    while (fds_[0] >= 0 && (n = ::read(fds_[0], buf, sizeof buf)) > 0) text_.append(buf, static_cast<std::size_t>(n));
    return text_;
  }

 private:
  int fds_[2];
  std::string text_;
};

// A visit on a node of its own, up to the menu after buying the Angry
// Hampster; then what the case does, the door still running. prepare, when
// given, changes the node before the door starts; env is added to the
// door's environment.
void AfterAPurchase(std::string& f, const std::function<void(OwnNode&, DoorProcess&)>& then,
                    const std::vector<std::string>& env = {},
                    const std::function<void(OwnNode&)>& prepare = nullptr) {
  OwnNode node;
  if (!node.Make(f)) return;
  if (prepare) prepare(node);
  DoorProcess door({node.dir, {support::BuiltPrograms().binary, "1", node.kesh}, env, -1});
  if (!Walk(node.line, kBoughtHampster, f)) return;
  then(node, door);
}

// Another program writing the record the way KESH's rule says: it takes the
// lock file, changes the record in place and removes the lock.
void WriteUnderTheLock(const std::string& kesh, int k, const std::function<void(PlayerRecord&)>& change) {
  const std::string lock = kesh + "player.daX";
  for (int tries = 0; tries < 400; ++tries) {
    const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  PlayerRecord r = RecordOf(ReadFile(kesh + "player.dat"), k);
  change(r);
  std::fstream file(kesh + "player.dat", std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(k) * static_cast<std::streamoff>(kPlayerRecordSize));
  file.write(reinterpret_cast<const char*>(r.bytes.data()), static_cast<std::streamsize>(kPlayerRecordSize));
  file.close();
  fs::remove(lock);
}

// Another program changes the visiting player's record during the visit,
// under the lock: the visit's purchase goes onto the record as it stands,
// and nothing the other program did is undone. Where both changed the
// weapon, or the gold falls below 0, the purchase stands and ERROR.LOG tells
// the sysop both sides.
TEST_F(OverlapFaults, AnotherProgramChangesTheRecordDuringTheVisit) {
  struct Case {
    const char* name;
    std::function<void(PlayerRecord&)> other;
    std::function<void(PlayerRecord&)> expected;  // from the record as the other program left it
    const char* note;                            // the line ERROR.LOG holds, or nullptr for no record
    std::string found;
  };
  const auto weaponOf = [](PlayerRecord& r) {
    SetWeaponNumber(r, 4);
    SetWeaponName(r, "Doberman");
  };
  Case cases[] = {
      {"gold the shop changes too, and a byte it never touches",
       [](PlayerRecord& r) {
         SetGold(r, 6000);
         r.bytes[200] = 0x77;
       },
       Hampster, nullptr, ""},
      {"a weapon given meanwhile", weaponOf,
       [](PlayerRecord& r) {
         SetWeaponNumber(r, 0);
         SetWeaponName(r, "Foul Language");
         Hampster(r);
       },
       "weapon: the visit's 1 \"Angry Hampster\" replaced 4 \"Doberman\", which the record got meanwhile (it held 0 "
       "\"Foul Language\" when the visit began)",
       ""},
      {"the gold spent elsewhere", [](PlayerRecord& r) { SetGold(r, 100); }, Hampster,
       "gold: 100 in the record, -200 by the visit: -100", ""},
  };
  RunInParallel(std::size(cases), [&](std::size_t i) {
    Case& c = cases[i];
    std::string& f = c.found;
    AfterAPurchase(f, [&](OwnNode& node, DoorProcess& door) {
      WriteUnderTheLock(node.kesh, 0, c.other);
      node.line.Send("k");
      const int rc = door.WaitForExit();
      if (rc != 0) f += "exit code " + std::to_string(rc) + "; ";
      PlayerRecord r = RecordOf(node.before, 0);
      c.other(r);
      c.expected(r);
      const std::string log = ReadFile(node.dir + "/ERROR.LOG");
      if (c.note == nullptr ? !log.empty()
                            : log.rfind("ZEZERAD - Node 1 - ", 0) != 0 ||
                                  log.find(std::string(c.note) + "\r\n") == std::string::npos)
        f += "ERROR.LOG holds: " + log + "; ";
      fs::remove(node.dir + "/ERROR.LOG");
      f += CheckKesh(node.dir, WithRecord(node.before, 0, r));
    });
  });
  for (const Case& c : cases) EXPECT_EQ(c.found, "") << c.name;
}

// player.dat is not the file the visit read any more, or does not hold its
// record: nothing is written, so no other player's record is touched; the
// fault's record names the player, the record and what the visit bought,
// for the sysop to apply; the exit code is that of a failed write; the lock
// goes, and nothing hangs. A file that only grew takes the write-back.
TEST_F(OverlapFaults, PlayerFileChangedUnderTheVisit) {
  struct Case {
    const char* name;
    std::function<void(const std::string& kesh)> meanwhile;
    const char* why;  // what the fault's record says of the file; nullptr: the write-back lands
    std::string found;
  };
  Case cases[] = {
      {"replaced by rename, the first record gone and the others moved up",
       [](const std::string& k) {
         std::ofstream(k + "player.new", std::ios::binary) << ReadFile(k + "player.dat").substr(kPlayerRecordSize);
         fs::rename(k + "player.new", k + "player.dat");
       },
       "player.dat was replaced by another file", ""},
      {"replaced by a directory",
       [](const std::string& k) {
         fs::remove(k + "player.dat");
         fs::create_directory(k + "player.dat");
       },
       "player.dat was replaced: it is a directory now", ""},
      {"truncated to nothing", [](const std::string& k) { fs::resize_file(k + "player.dat", 0); },
       "player.dat holds 0 records now", ""},
      {"replaced by a link to another copy",
       [](const std::string& k) {
         fs::copy_file(k + "player.dat", k + "copy.dat");
         fs::remove(k + "player.dat");
         fs::create_symlink("copy.dat", k + "player.dat");
       },
       "player.dat was replaced by another file", ""},
      {"replaced by a named pipe",
       [](const std::string& k) {
         fs::remove(k + "player.dat");
         ::mkfifo((k + "player.dat").c_str(), 0644);
       },
       "player.dat was replaced: it is a named pipe (FIFO) now", ""},
      {"replaced by a link to a device",
       [](const std::string& k) {
         fs::remove(k + "player.dat");
         fs::create_symlink("/dev/zero", k + "player.dat");
       },
       "player.dat was replaced: it is a character device now", ""},
      {"grown by a record", [](const std::string& k) {
         std::ofstream(k + "player.dat", std::ios::binary | std::ios::app) << std::string(kPlayerRecordSize, 'n');
       },
       nullptr, ""},
  };
  RunInParallel(std::size(cases), [&](std::size_t i) {
    Case& c = cases[i];
    std::string& f = c.found;
    AfterAPurchase(f, [&](OwnNode& node, DoorProcess& door) {
      const std::string& kesh = node.kesh;
      c.meanwhile(kesh);
      const std::string meanwhile = fs::is_regular_file(kesh + "player.dat") ? ReadFile(kesh + "player.dat") : "";
      node.line.Send("k");
      const int rc = door.WaitForExit(10);
      if (fs::exists(kesh + "player.daX")) f += "the lock file is left; ";
      if (c.why == nullptr) {
        if (rc != 0) f += "exit code " + std::to_string(rc) + "; ";
        PlayerRecord r = RecordOf(node.before, 0);
        Hampster(r);
        if (ReadFile(kesh + "player.dat") != WithRecord(meanwhile, 0, r)) f += "the purchase is not in player.dat; ";
        return;
      }
      if (rc != 101) f += "exit code " + std::to_string(rc) + "; ";
      if (fs::is_regular_file(kesh + "player.dat") && ReadFile(kesh + "player.dat") != meanwhile)
        f += "player.dat was written; ";
      const std::string log = ReadFile(node.dir + "/ERROR.LOG");
      for (const std::string& line :
           {"While writing back the visit of player 0 \"Brannoc\" into record 0 of " + kesh + "player.dat",
            kesh + c.why + " since the visit read its record; nothing was written. The visit bought Angry Hampster for "
                           "200; its changes to the record: gold -200, strength +5, weapon 1 \"Angry Hampster\".",
            std::string("Exitcode = 101")})
        if (log.find(line + "\r\n") == std::string::npos) f += "ERROR.LOG lacks " + line + ":\n" + log + "\n";
    });
  });
  for (const Case& c : cases) EXPECT_EQ(c.found, "") << c.name;
}

// The board's file-size limit (RLIMIT_FSIZE, ulimit -f) and the record of
// player 0, which ends at byte 236. A limit that takes the record lets the
// visit be saved. One byte short, the visit does not begin: it could not be
// written back. Lowered into the record during the visit, the write-back
// fails as a write and puts the bytes it had written back: the record is as
// it was, never half the new one. Wherever ERROR.LOG cannot take the fault's
// record under the same limit, it goes to stderr whole, with the reason.
TEST_F(OverlapFaults, FileSizeLimitAroundTheRecord) {
  constexpr rlim_t kRecordEnd = kPlayerRecordSize;
  struct Case {
    const char* name;
    rlim_t atStart;
    rlim_t duringVisit;  // 0: not changed
    int code;
    const char* doing;  // the fault's line, @ for player.dat's path
    std::string found;
  };
  Case cases[] = {
      {"the limit at the record's end", kRecordEnd, 0, 0, nullptr, ""},
      {"one byte short of the record's end", kRecordEnd - 1, 0, 101, "While checking that record 0 of @ can be written back",
       ""},
      {"lowered into the record during the visit", RLIM_INFINITY, 100, 101, "While writing record 0 of @", ""},
  };
  RunInParallel(std::size(cases), [&](std::size_t i) {
    Case& c = cases[i];
    std::string& f = c.found;
    OwnNode node;
    if (!node.Make(f)) return;
    const std::string& kesh = node.kesh;
    StderrPipe err;
    DoorProcess door({node.dir, {support::BuiltPrograms().binary, "1", kesh}, {}, -1},
                     {err.WriteEnd(), {{RLIMIT_FSIZE, c.atStart}}});
    if (c.code == 0 || c.duringVisit != 0) {
      if (!Walk(node.line, kBoughtHampster, f)) return;
      if (c.duringVisit != 0) {
        const rlimit lower{c.duringVisit, c.duringVisit};
        if (::prlimit(door.Pid(), RLIMIT_FSIZE, &lower, nullptr) != 0) f += "prlimit failed; ";
      }
      node.line.Send("k");
    }
    const int rc = door.WaitForExit();
    if (rc != c.code) f += "exit code " + std::to_string(rc) + "; ";
    PlayerRecord r = RecordOf(node.before, 0);
    if (c.code == 0) Hampster(r);
    if (ReadFile(kesh + "player.dat") != WithRecord(node.before, 0, r))
      f += c.code == 0 ? "the purchase is not in player.dat; " : "player.dat changed; ";
    if (fs::exists(kesh + "player.daX")) f += "the lock file is left; ";
    if (c.code != 0 && node.line.Text().find("Shall you enter?") != std::string::npos && c.duringVisit == 0)
      f += "the visit began; ";
    if (c.doing == nullptr) return;
    std::string doing = c.doing;
    doing.replace(doing.find('@'), 1, kesh + "player.dat");
    const std::string stderrText = err.Text();
    for (const std::string& line : {"ZEZERAD Node 1: " + doing, std::string("ZEZERAD Node 1: Exitcode = 101"),
                                    std::string("ZEZERAD: ERROR.LOG did not take the record above: the record would "
                                                "run past the file-size limit")})
      if (stderrText.find(line) == std::string::npos) f += "stderr lacks " + line + ":\n" + stderrText + "\n";
    if (!ReadFile(node.dir + "/ERROR.LOG").empty()) f += "ERROR.LOG holds a cut record; ";
  });
  for (const Case& c : cases) EXPECT_EQ(c.found, "") << c.name;
}

// A visit of 100,000 deals (buying and selling the Angry Hampster by
// type-ahead) under a board's memory limit of 32 MB: what the visit keeps
// for the visit log stays the same size, the resident memory stays flat, the
// log's line stays short, and every deal is in the record. (Under the
// sanitizers, which need their own address space, without the limit and
// with fewer deals.)
TEST_F(OverlapFaults, ALongVisitUnderAMemoryLimit) {
  const int cycles = kSanitized ? 5000 : 50000;
  constexpr int kBatch = 100;
  std::string f;
  OwnNode node;
  ASSERT_TRUE(node.Make(f)) << f;
  const std::string& kesh = node.kesh;
  std::ofstream(kesh + "node1.dat", std::ios::app) << "LOGFILE " << node.dir << "/visits.log\r\n";
  PlayerRecord rich = RecordOf(node.before, 0);
  SetGold(rich, 10000000);
  const std::string start = WithRecord(node.before, 0, rich);
  std::ofstream(kesh + "player.dat", std::ios::binary | std::ios::trunc) << start;
  DoorProcess::Surroundings around;
  if (!kSanitized) around.limits.push_back({RLIMIT_AS, 32u << 20});
  DoorProcess door({node.dir, {support::BuiltPrograms().binary, "1", kesh}, {}, -1}, around);
  ASSERT_TRUE(Walk(node.line, kToMenu, f)) << f;
  auto residentKb = [&] {
    std::ifstream status("/proc/" + std::to_string(door.Pid()) + "/status");
    for (std::string l; std::getline(status, l);)
      if (l.rfind("VmRSS:", 0) == 0) return std::stol(l.substr(6));
    return 0L;
  };
  std::string batch;
  for (int k = 0; k < kBatch; ++k) batch += "bay sy ";
  long early = 0;
  for (int done = 0; done < cycles; done += kBatch) {
    node.line.Forget();
    node.line.Send(batch);
    for (int k = 0; k < kBatch; ++k)
      ASSERT_TRUE(node.line.WaitForBytes("And here's your money.")) << "after " << done + k << " cycles";
    if (done == cycles / 10) early = residentKb();
  }
  ASSERT_TRUE(node.line.WaitFor("What do you wish to do?"));
  const long late = residentKb();
  node.line.Send("k");
  EXPECT_EQ(door.WaitForExit(), 0) << ReadFile(node.dir + "/door-output.txt");
  if (!kSanitized) {
    EXPECT_LT(late - early, 1024) << "resident memory grew from " << early << " kB to " << late << " kB";
  }
  PlayerRecord r = rich;
  for (int k = 0; k < cycles; ++k) {
    Hampster(r);
    Sell(r, 100, 5);
  }
  EXPECT_EQ(CheckKesh(node.dir, WithRecord(start, 0, r)), "");
  const std::string log = ReadFile(node.dir + "/visits.log");
  const std::string deals = std::to_string(cycles) + " bought for " + std::to_string(200LL * cycles) + ", " +
                            std::to_string(cycles) + " sold for " + std::to_string(100LL * cycles) + ": \xE2\x80\xA6 and " +
                            std::to_string(2 * cycles - 8) + " more, then ";
  std::string last;
  for (int k = 0; k < 4; ++k) last += std::string(k ? ", " : "") + "bought Angry Hampster for 200, sold Angry Hampster for 100";
  EXPECT_NE(log.find("\"Brannoc\": gold 10000000 -> " + std::to_string(10000000 - 100 * cycles) + "; " + deals + last +
                     "; ended: kick\n"),
            std::string::npos)
      << log;
  EXPECT_LT(log.size(), 700u);
}

// Every signal that ends a program, sent at the menu after a purchase: those
// a board may send, a CPU limit and a caller's Ctrl-\ among them, end the
// visit in order (the purchase written back, the lock gone, exit code 0) and
// leave a dated record naming the signal; SIGTERM and SIGINT, a board's
// usual end, leave none.
TEST_F(OverlapFaults, EveryEndingSignalAtTheMenuAfterAPurchase) {
  struct Case {
    int sig;
    std::string name;
    std::string found;
  };
  std::vector<Case> cases;
  for (int sig : {SIGTERM, SIGINT, SIGQUIT, SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM, SIGPWR, SIGVTALRM, SIGPROF, SIGIO,
                  SIGSTKFLT})
    cases.push_back({sig, std::string("SIG") + ::sigabbrev_np(sig), ""});
  cases.push_back({SIGRTMIN + 1, "SIGRTMIN+1", ""});
  cases.push_back({SIGRTMAX, "SIGRTMIN+" + std::to_string(SIGRTMAX - SIGRTMIN), ""});
  RunInParallel(cases.size(), [&](std::size_t i) {
    Case& c = cases[i];
    std::string& f = c.found;
    AfterAPurchase(f, [&](OwnNode& node, DoorProcess& door) {
      door.Signal(c.sig);
      const int rc = door.WaitForExit();
      if (rc != 0) f += "exit code " + std::to_string(rc) + "; ";
      const std::string log = ReadFile(node.dir + "/ERROR.LOG");
      const bool usual = c.sig == SIGTERM || c.sig == SIGINT;
      const std::string named = "The visit was ended by signal " + std::to_string(c.sig) + " (" + c.name +
                                ") sent to the program; it ended in order.\r\n";
      if (usual ? !log.empty() : log.rfind("ZEZERAD - Node 1 - ", 0) != 0 || log.find(named) == std::string::npos)
        f += "ERROR.LOG holds: " + log + "; ";
      fs::remove(node.dir + "/ERROR.LOG");
      f += CheckKesh(node.dir, WithHampster(node.before));
    });
  });
  for (const Case& c : cases) EXPECT_EQ(c.found, "") << c.name;
}

// The board's limit on open files (RLIMIT_NOFILE) at the smallest number
// that lets a visit start: the purchase made is written back at the end.
// One fewer, the visit does not start, and the sysop reads why.
TEST_F(OverlapFaults, TheSmallestDescriptorLimitThatStartsAVisitKeepsItsPurchase) {
  // Whether the visit reaches its first question under the limit.
  auto starts = [](rlim_t limit, std::string& output) {
    OwnNode node;
    std::string f;
    if (!node.Make(f)) return false;
    DoorProcess door({node.dir, {support::BuiltPrograms().binary, "1", node.kesh}, {}, -1},
                     {-1, {{RLIMIT_NOFILE, limit}}});
    bool reached = false;
    support::Poll([&] { return (reached = node.line.WaitFor("Shall you enter?", 0)) || !door.Running(); }, 10);
    door.Signal(SIGTERM);
    door.WaitForExit();
    output = ReadFile(node.dir + "/door-output.txt") + ReadFile(node.dir + "/ERROR.LOG");
    return reached;
  };
  std::string output;
  rlim_t low = 3, high = 32;  // does not start at low, starts at high
  ASSERT_TRUE(starts(high, output)) << output;
  while (high - low > 1) {
    const rlim_t middle = (low + high) / 2;
    (starts(middle, output) ? high : low) = middle;
  }
  EXPECT_FALSE(starts(high - 1, output));
  EXPECT_NE(output.find("Too many open files"), std::string::npos) << "with " << high - 1 << ":\n" << output;

  std::string f;
  OwnNode node;
  ASSERT_TRUE(node.Make(f)) << f;
  DoorProcess door({node.dir, {support::BuiltPrograms().binary, "1", node.kesh}, {}, -1},
                   {-1, {{RLIMIT_NOFILE, high}}});
  ASSERT_TRUE(Walk(node.line, kBoughtHampster, f)) << "with " << high << ": " << f;
  node.line.Send("k");
  EXPECT_EQ(door.WaitForExit(), 0) << "with " << high;
  EXPECT_EQ(CheckKesh(node.dir, WithHampster(node.before)), "") << "with " << high;
}

// The lock file cannot be made for a reason other than another holder: the
// visit goes on as KESH's rule says and its purchase is saved, and ERROR.LOG
// gets one dated record with the reason.
TEST_F(OverlapFaults, ALockThatCannotBeMadeIsTold) {
  std::string why;
  const std::string& shim = FaultShim(&why);
  if (shim.empty()) GTEST_FAIL() << why;
  struct Case {
    const char* name;
    const char* error;  // the error the lock's creation meets; nullptr: the name is a directory
    const char* reason;
    std::string found;
  };
  Case cases[] = {
      {"a directory the door may not write", "EACCES", "(Permission denied", ""},
      {"no inodes left", "ENOSPC", "(No space left on device", ""},
      {"a read-only file system", "EROFS", "(Read-only file system", ""},
      {"the name taken by a directory", nullptr, "(the name is a directory, not a file)", ""},
  };
  RunInParallel(std::size(cases), [&](std::size_t i) {
    Case& c = cases[i];
    std::string& f = c.found;
    std::vector<std::string> env;
    if (c.error != nullptr)
      env = {"LD_PRELOAD=" + shim, "ZZ_FAULT=deny-write", "ZZ_FAULT_NAME=player.daX",
             std::string("ZZ_FAULT_ERRNO=") + c.error, AsanLetsThePreloadGo()};
    const auto nameTaken = [&](OwnNode& node) {
      if (c.error == nullptr) fs::create_directory(node.kesh + "player.daX");
    };
    AfterAPurchase(
        f,
        [&](OwnNode& node, DoorProcess& door) {
          const std::string& kesh = node.kesh;
          node.line.Send("k");
          const int rc = door.WaitForExit();
          if (rc != 0) f += "exit code " + std::to_string(rc) + "; ";
          const std::string log = ReadFile(node.dir + "/ERROR.LOG");
          const std::string told = "The lock " + kesh + "player.daX cannot be made " + c.reason;
          const std::size_t at = log.find(told);
          if (log.rfind("ZEZERAD - Node 1 - ", 0) != 0 || at == std::string::npos ||
              log.find(told, at + 1) != std::string::npos)
            f += "ERROR.LOG holds: " + log + "; ";
          fs::remove(node.dir + "/ERROR.LOG");
          if (c.error == nullptr) fs::remove(kesh + "player.daX");
          f += CheckKesh(node.dir, WithHampster(node.before));
        },
        env, nameTaken);
  });
  for (const Case& c : cases) EXPECT_EQ(c.found, "") << c.name;
}

// Two sysops run setup on the same KESH directory at the same moment, with a
// module list long enough that each rewrite takes a while: they take turns,
// so the list ends with the entry once and every other line kept, neither
// setup fails, and nothing is left beside the list.
TEST_F(OverlapFaults, TwoSetupsAtOnceOnALargeList) {
  support::ScratchDir scratch;
  const std::string dir = scratch.path(), kesh = dir + "/kesh", list = kesh + "/3rdparty.dat";
  fs::create_directory(kesh);
  std::string others;
  for (int k = 0; k < 200000; ++k) others += "/doors/module" + std::to_string(k) + "/MODULE * /opt/kesh/\r\n";
  std::ofstream(list, std::ios::binary) << others;
  const std::string binary = Quote(support::BuiltPrograms().binary);
  support::TmuxPane first(dir), second(dir);
  ASSERT_TRUE(first.Start(binary + " config"));
  ASSERT_TRUE(second.Start(binary + " config"));
  ASSERT_TRUE(first.WaitFor("Please enter your KESH path")) << first.Screen();
  ASSERT_TRUE(second.WaitFor("Please enter your KESH path")) << second.Screen();
  first.Type(kesh);
  second.Type(kesh);
  first.Keys("Enter");
  second.Keys("Enter");
  int installed = 0;
  for (support::TmuxPane* pane : {&first, &second}) {
    const bool done = support::Poll(
        [&] {
          const std::string screen = pane->Screen();
          return screen.find("Installed!") != std::string::npos || screen.find("(Q)uit CONFIG") != std::string::npos ||
                 screen.find("Exitcode") != std::string::npos;
        },
        60);
    ASSERT_TRUE(done) << pane->Screen();
    if (pane->Screen().find("Installed!") != std::string::npos) {
      ++installed;
      pane->Keys("Space");
    } else {
      pane->Type("Q");
    }
    EXPECT_EQ(pane->WaitForExit(), 0) << pane->Screen();
  }
  EXPECT_EQ(installed, 1);
  const std::string entry = fs::path(support::BuiltPrograms().binary).parent_path().string() + "/ZEZERAD * " + kesh +
                            "/\r\n`%The `4Gloamhaven `%Zez Erad\r\n";
  EXPECT_TRUE(ReadFile(list) == others + entry) << "the list does not hold every line and the entry once";
  std::string left;
  for (const auto& e : fs::directory_iterator(kesh))
    if (e.path().filename() != "3rdparty.dat") left += e.path().filename().string() + " ";
  EXPECT_EQ(left, "");
  EXPECT_FALSE(fs::exists(dir + "/ERROR.LOG")) << ReadFile(dir + "/ERROR.LOG");
}

// Run as root with KESH's directory owned by KESH's user (as boards run it),
// the door and setup write only what that user could: a link KESH's user
// planted at player.dat, 3rdparty.dat or ERROR.LOG, or a LOGFILE naming a
// file only root may write, leads no write of root's there; each refused
// write says which file and why. A visit saves its purchase as ever, and what
// it makes in KESH's directory belongs to KESH's user.
TEST_F(OverlapFaults, RootWritesOnlyWhatKeshsUserCould) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the program is run as root on a KESH directory of another user";
  constexpr uid_t kKesh = 4242;
  const std::string as = "setpriv --reuid=4242 --regid=4242 --clear-groups ";
  if (std::system((as + "true 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "setpriv is missing";
  enum class Kind { PlayerLink, LogFile, ErrorLogLink, ListLink, Visit };
  struct Case {
    const char* name;
    Kind kind;
    std::string found;
  };
  Case cases[] = {
      {"player.dat a link to a root-only file", Kind::PlayerLink, ""},
      {"LOGFILE naming a root-only file", Kind::LogFile, ""},
      {"ERROR.LOG in the working directory a link to a root-only file", Kind::ErrorLogLink, ""},
      {"3rdparty.dat a link to a root-only file", Kind::ListLink, ""},
      {"a visit", Kind::Visit, ""},
  };
  RunInParallel(std::size(cases), [&](std::size_t i) {
    Case& c = cases[i];
    std::string& f = c.found;
    OwnNode node;
    if (!node.Make(f)) return;
    const std::string &dir = node.dir, &kesh = node.kesh, binary = support::BuiltPrograms().binary;
    const std::string keshDir = kesh.substr(0, kesh.size() - 1), secret = dir + "/secret";
    const std::string secretBytes(2 * kPlayerRecordSize, 's');
    std::ofstream(secret, std::ios::binary) << secretBytes;
    ::chmod(secret.c_str(), 0600);
    ::chmod(dir.c_str(), 0755);
    if (c.kind == Kind::ErrorLogLink) std::ofstream(kesh + "info.1", std::ios::binary) << "99\r\n";  // past the end: a fault
    if (c.kind == Kind::LogFile) std::ofstream(kesh + "node1.dat", std::ios::app) << "LOGFILE " << secret << "\r\n";
    if (c.kind == Kind::Visit) std::ofstream(kesh + "node1.dat", std::ios::app) << "LOGFILE " << kesh << "visits.log\r\n";
    for (const auto& e : fs::recursive_directory_iterator(keshDir)) (void)::lchown(e.path().c_str(), kKesh, kKesh);
    (void)::chown(keshDir.c_str(), kKesh, kKesh);
    // What KESH's user plants.
    const char* planted = c.kind == Kind::PlayerLink     ? "player.dat"
                          : c.kind == Kind::ErrorLogLink ? "ERROR.LOG"
                          : c.kind == Kind::ListLink     ? "3rdparty.dat"
                                                         : nullptr;
    if (planted != nullptr &&
        std::system((as + "sh -c " + Quote("rm -f " + Quote(kesh + planted) + " && ln -s " + Quote(secret) + " " +
                                           Quote(kesh + planted)))
                        .c_str()) != 0)
      f += "KESH's user could not plant the link; ";
    const std::string outOfReach = "is out of reach of user 4242, the owner of " + keshDir;
    int rc = 0;
    std::string log;
    if (c.kind == Kind::ListLink) {
      support::TmuxPane sysop(dir);
      if (!sysop.Start(Quote(binary) + " config") || !sysop.WaitFor("Please enter your KESH path")) {
        f += "no setup prompt; ";
        return;
      }
      sysop.Type(kesh);
      sysop.Keys("Enter");
      rc = sysop.WaitForExit();
      if (sysop.Text().find(kesh + "3rdparty.dat " + outOfReach) == std::string::npos)
        f += "the screen does not say why:\n" + sysop.Screen();
      log = ReadFile(dir + "/ERROR.LOG");
    } else {
      DoorProcess door({c.kind == Kind::ErrorLogLink ? kesh : dir, {binary, "1", kesh}, {}, -1});
      if (c.kind == Kind::LogFile || c.kind == Kind::Visit) {
        if (!Walk(node.line, kBoughtHampster, f)) return;
        node.line.Send("k");
      }
      rc = door.WaitForExit();
      log = ReadFile(dir + "/ERROR.LOG");
      if (c.kind == Kind::ErrorLogLink) log = ReadFile(kesh + "door-output.txt");
    }
    if (ReadFile(secret) != secretBytes) f += "root's file was written; ";
    const int expectedCode = c.kind == Kind::LogFile || c.kind == Kind::Visit ? 0 : 5;
    if (rc != expectedCode) f += "exit code " + std::to_string(rc) + "; ";
    std::vector<std::string> told;
    switch (c.kind) {
      case Kind::PlayerLink: told = {kesh + "player.dat " + outOfReach}; break;
      case Kind::LogFile: told = {"Visit log " + secret + " not written: Permission denied", secret + " " + outOfReach}; break;
      case Kind::ErrorLogLink:
        told = {"ERROR.LOG is a link of user 4242 to a file of user 0; such a link is not followed"};
        break;
      case Kind::ListLink: told = {kesh + "3rdparty.dat " + outOfReach}; break;
      case Kind::Visit: break;
    }
    for (const std::string& line : told)
      if (log.find(line) == std::string::npos) f += "not told: " + line + "\n" + log + "\n";
    if (c.kind == Kind::PlayerLink && node.line.Text().find("Shall you enter?") != std::string::npos)
      f += "the visit began; ";
    if (c.kind == Kind::LogFile || c.kind == Kind::Visit) {
      if (ReadFile(kesh + "player.dat") != WithHampster(node.before)) f += "the purchase is not in player.dat; ";
    }
    if (fs::exists(kesh + "player.daX")) f += "the lock file is left; ";
    if (c.kind == Kind::Visit) {
      if (ReadFile(kesh + "visits.log").empty()) f += "no visit log; ";
      if (!log.empty()) f += "ERROR.LOG holds: " + log + "; ";
      for (const auto& e : fs::directory_iterator(keshDir)) {
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) == 0 && st.st_uid != kKesh)
          f += e.path().filename().string() + " belongs to user " + std::to_string(st.st_uid) + "; ";
      }
    }
  });
  for (const Case& c : cases) EXPECT_EQ(c.found, "") << c.name;
}

}  // namespace
}  // namespace faults

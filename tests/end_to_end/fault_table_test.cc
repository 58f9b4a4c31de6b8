// SPDX-License-Identifier: MIT
// Fault tables with the real program: a visit ended at each of its waits by
// the caller hanging up or by a signal, the write-back meeting a read-only
// player.dat or a full disk, two nodes in the shop at once, and the module
// list's rewrite cut short. In every row the player file holds exactly what
// the visit had done by then, and nothing else in KESH's files changes.
#include "fault_fixture.h"

namespace faults {
namespace {

// The sample's players (see tools/make_sample_kesh): 0 has 5000 gold and no
// weapon, 2 has 150 gold.
constexpr int kRich = 0, kPoor = 2;

// The waits of a visit, each reached by its key script, with what the
// visit has changed by then. A purchase or sale is made once the caller
// has read its thanks: the pause after them comes first.
struct Wait {
  const char* name;
  int player;
  std::vector<Step> steps;
  std::function<void(PlayerRecord&)> change;
};

void Nothing(PlayerRecord&) {}
void HampsterSold(PlayerRecord& r) {
  Hampster(r);
  Sell(r, 100, 5);
}

std::vector<Wait> Waits() {
  const std::vector<Step>& bought = kBoughtHampster;
  const std::vector<Step> sold = Then(bought, {{"s", "Sell your Angry Hampster? [N]:"},
                                               {"y", "And here's your money."},
                                               {"", "<MORE>"},
                                               {" ", "What do you wish to do? [K]:"}});
  return {
      {"the approach", kRich, {{"", "Shall you enter? [N]:"}}, Nothing},
      {"the pause after turning back", kRich, {{"", "Shall you enter?"}, {"n", "run back to the realm."}, {"", "<MORE>"}},
       Nothing},
      {"the welcome pause", kRich, {kToMenu[0], kToMenu[1], kToMenu[2]}, Nothing},
      {"the menu", kRich, kToMenu, Nothing},
      {"the purchase list", kRich, Then(kToMenu, {{"b", "What do you wish to buy?"}}), Nothing},
      {"the purchase question", kRich,
       Then(kToMenu, {{"b", "What do you wish to buy?"}, {"a", "Buy the Angry Hampster? [N]:"}}), Nothing},
      {"the pause after the purchase", kRich,
       Then(kToMenu, {{"b", "What do you wish to buy?"},
                      {"a", "Buy the Angry Hampster? [N]:"},
                      {"y", "so happy with your new Angry Hampster"},
                      {"", "<MORE>"}}),
       Nothing},
      {"the pause for lack of gold", kPoor,
       Then(kToMenu, {{"b", "What do you wish to buy?"},
                      {"a", "Buy the Angry Hampster? [N]:"},
                      {"y", "You don't have enough gold"},
                      {"", "<MORE>"}}),
       Nothing},
      {"the menu after a purchase", kRich, bought, Hampster},
      {"the pause of the armed refusal", kRich,
       Then(bought, {{"b", "once you have one of these"}, {"", "<MORE>"}}), Hampster},
      {"the sale question", kRich, Then(bought, {{"s", "Sell your Angry Hampster? [N]:"}}), Hampster},
      {"the pause after the sale", kRich,
       Then(bought, {{"s", "Sell your Angry Hampster? [N]:"}, {"y", "And here's your money."}, {"", "<MORE>"}}),
       Hampster},
      {"the menu after a sale", kRich, sold, HampsterSold},
      {"the pause of the no-weapon answer", kRich,
       Then(sold, {{"s", "you don't have a weapon for me to buy."}, {"", "<MORE>"}}), HampsterSold},
  };
}

enum class End { CallerHangsUp, Terminate, BoardLineHangsUp, BoardSendsHangUp, BoardKillsAfterHangUp };

const char* EndName(End e) {
  switch (e) {
    case End::CallerHangsUp: return "the caller hangs up (serial device)";
    case End::Terminate: return "SIGTERM";
    case End::BoardLineHangsUp: return "the board's line closes (SIGHUP from the line)";
    case End::BoardSendsHangUp: return "the board sends SIGHUP, the line still open";
    case End::BoardKillsAfterHangUp: return "the board sends SIGHUP, then SIGKILL 100 ms later";
  }
  return "";
}

// One visit ended at one wait; the findings, empty when all was right.
std::string EndAtWait(const Wait& wait, End end) {
  const support::Programs& p = support::BuiltPrograms();
  ScratchDir scratch;
  const std::string dir = scratch.path(), kesh = dir + "/kesh/";
  CallerLine line;
  if (dir.empty() || !line.Open()) return "no scratch directory or pseudo-terminal";
  const bool board = end == End::BoardLineHangsUp || end == End::BoardSendsHangUp || end == End::BoardKillsAfterHangUp;
  std::string why;
  std::string options = "--player " + std::to_string(wait.player) + " --remote " + Quote(dir + "/bbs") +
                        (board ? std::string(" --fossil") : " --device " + Quote(line.Device()));
  if (!MakeSample(kesh, options, &why)) return why;
  const std::string before = ReadFile(kesh + "player.dat");

  DoorProcess door({dir, {p.binary, "1", kesh}, {}, board ? line.Slave() : -1});
  if (!Walk(line, wait.steps, why)) return why + "\n" + ReadFile(dir + "/door-output.txt");
  line.ReleaseSlave();
  if (end == End::Terminate) {
    door.Signal(SIGTERM);
  } else if (end == End::BoardSendsHangUp) {
    door.Signal(SIGHUP);
  } else if (end == End::BoardKillsAfterHangUp) {
    door.Signal(SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    door.Signal(SIGKILL);
  } else {
    line.HangUp();
  }
  int rc = door.WaitForExit();
  PlayerRecord r = RecordOf(before, wait.player);
  wait.change(r);
  std::string found = CheckKesh(dir, WithRecord(before, wait.player, r));
  // Killed, the door may not have finished with the line; the record and
  // the lock must be done with by then.
  if (rc != 0 && !(end == End::BoardKillsAfterHangUp && rc == 128 + SIGKILL))
    found += "exit code " + std::to_string(rc) + "; ";
  return found;
}

class FaultTable : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!support::BuiltPrograms().Ready()) GTEST_FAIL() << support::BuiltPrograms().missing;
  }
};

// Every wait ended in each of the ways, the cases side by side (width at a time).
void EndEveryWait(const std::vector<End>& ends, std::size_t width) {
  const std::vector<Wait> waits = Waits();
  struct Case {
    const Wait* wait;
    End end;
    std::string found;
  };
  std::vector<Case> cases;
  for (const Wait& w : waits)
    for (End e : ends) cases.push_back({&w, e, ""});
  RunInParallel(
      cases.size(), [&](std::size_t i) { cases[i].found = EndAtWait(*cases[i].wait, cases[i].end); }, width);
  for (const Case& c : cases) EXPECT_EQ(c.found, "") << c.wait->name << ", " << EndName(c.end);
}

TEST_F(FaultTable, EveryWaitEndedByHangUpOrSignalKeepsWhatWasDone) {
  EndEveryWait({End::CallerHangsUp, End::Terminate, End::BoardLineHangsUp, End::BoardSendsHangUp}, 8);
}

// A board that kills the door 100 ms after its hang-up signal: the record is
// written and the lock gone well before (the door needs milliseconds). Fewer
// doors run at once here, so that the test's own load does not eat the
// 100 ms.
TEST_F(FaultTable, EveryWaitKilledSoonAfterTheHangUpKeepsWhatWasDone) {
  EndEveryWait({End::BoardKillsAfterHangUp}, 4);
}

// What the sysop's terminal kept of the visit: empty when its modes and
// state are as they were before the door started.
std::string TerminalLeftAsFound(support::TmuxPane& sysop, const std::string& stateBefore) {
  std::string found;
  std::string modes = sysop.Modes(), before = sysop.ModesBefore();
  if (modes != before) found += "terminal modes " + modes + " for " + before + "; ";
  std::string state = sysop.State();
  if (state != stateBefore) found += "terminal state " + state + " for " + stateBefore + "; ";
  return found;
}

TEST_F(FaultTable, ChatStartedBySysopEndedByHangUpOrSignal) {
  const End ends[] = {End::CallerHangsUp, End::Terminate};
  std::string found[2];
  RunInParallel(2, [&](std::size_t i) {
    std::string& f = found[i];
    OwnNode node;
    if (!node.Make(f)) return;
    const std::string &dir = node.dir, &kesh = node.kesh, &before = node.before;
    CallerLine& line = node.line;
    support::TmuxPane sysop(dir);
    if (!sysop.StartHeld(Quote(support::BuiltPrograms().binary) + " 1 " + Quote(kesh))) {
      f = "the sysop's terminal did not start";
      return;
    }
    const std::string state = sysop.State();
    sysop.Go();
    if (!Walk(line, kBoughtHampster, f)) return;
    if (!sysop.WaitFor("What do you wish to do?")) f += "the sysop never saw the menu; ";
    sysop.Keys("F2");
    if (!line.WaitFor("The SYSOP wants to chat with you.")) f += "the caller never saw the chat; ";
    line.Send("hello there");
    if (!sysop.WaitFor("hello there")) f += "the sysop never saw the caller's words:\n" + sysop.Screen();
    line.ReleaseSlave();
    if (ends[i] == End::Terminate) {
      ::kill(sysop.ProgramPid(), SIGTERM);
    } else {
      line.HangUp();
    }
    int rc = sysop.WaitForExit();
    if (rc != 0) f += "exit code " + std::to_string(rc) + "; ";
    f += CheckKesh(dir, WithHampster(before));
    f += TerminalLeftAsFound(sysop, state);
  });
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(found[i], "") << EndName(ends[i]);
}

// The player file cannot be written. With the disk full during the visit,
// the write-back fails: the record cannot be saved, and the sysop must learn
// it from ERROR.LOG and the exit code, with the rest of KESH's file as it
// was, no lock left for the other nodes to wait out, and the terminal as it
// was. Read-only from the start, the visit does not begin: the file is opened
// for writing when the record is read, so nothing the player would buy can be
// lost; made read-only during the visit, it still takes the write-back
// through the descriptor held since then. A flush to the disk that fails
// (after the lock is given back) is recorded the same way; the record is in
// the file then, but the disk did not confirm it. Each record names
// player.dat and what was being done with it.
TEST_F(FaultTable, WriteBackToReadOnlyFileOrFullDiskIsAFault) {
  std::string why;
  const std::string& shim = FaultShim(&why);
  if (shim.empty()) GTEST_FAIL() << why;
  struct Case {
    const char* name;
    const char* mode;
    bool fromStart;  // the fault is there before the door starts
    int code;  // 0: the write-back lands all the same
    const char* text;
    bool written;  // the record is in the file, only its flush to the disk failed
    const char* doing;  // the record's line before the code, @ for player.dat's path
    std::string found;
  };
  Case cases[] = {
      {"player.dat made read-only during the visit", "deny-write", false, 0, "", true, "", ""},
      {"the disk full", "disk-full", false, 101, "I/O ERROR      :Disk write error", false,
       "While writing record 0 of @", ""},
      {"player.dat read-only from the start", "deny-write", true, 5, "DOS ERROR      :File access denied", false,
       "While opening @ for reading and writing back", ""},
      {"the flush to the disk fails", "sync-fails", false, 160, "CRITICAL ERROR :Device write fault", true,
       "While flushing @ to the disk", ""},
  };
  RunInParallel(std::size(cases), [&](std::size_t i) {
    Case& c = cases[i];
    std::string& f = c.found;
    OwnNode node;
    if (!node.Make(f)) return;
    const std::string &dir = node.dir, &kesh = node.kesh, &before = node.before;
    CallerLine& line = node.line;
    const std::string trigger = dir + "/fault-now";
    support::TmuxPane sysop(dir);
    if (!sysop.StartHeld(FaultEnv(shim, c.mode, "player.dat", c.fromStart ? "" : trigger) +
                     Quote(support::BuiltPrograms().binary) + " 1 " + Quote(kesh))) {
      f = "the sysop's terminal did not start";
      return;
    }
    const std::string state = sysop.State();
    sysop.Go();
    if (!c.fromStart) {
      if (!Walk(line, kBoughtHampster, f)) return;
      std::ofstream(trigger).put('\n');
      line.Send("k");
      if (!line.WaitFor("Hold On")) f += "the caller never saw the kick; ";
    }
    int rc = sysop.WaitForExit();
    if (rc != c.code) f += "exit code " + std::to_string(rc) + "; ";
    if (c.fromStart && line.Text().find("Shall you enter?") != std::string::npos)
      f += "the visit began on a player file that cannot be written; ";
    PlayerRecord bought = RecordOf(before, 0);
    Hampster(bought);
    if (c.code == 0) {
      f += CheckKesh(dir, WithRecord(before, 0, bought));
      f += TerminalLeftAsFound(sysop, state);
      return;
    }
    const std::string log = ReadFile(dir + "/ERROR.LOG");
    const std::string record = "Run-time error occurred\r\nExitcode = " + std::to_string(c.code) + "\r\n" + c.text +
                               "\r\nAddress of error:\r\n";
    std::string doing = c.doing;
    doing.replace(doing.find('@'), 1, kesh + "player.dat");
    const std::size_t codeAt = log.find(record), doingAt = log.find(doing + "\r\n");
    if (codeAt == std::string::npos || doingAt == std::string::npos || doingAt > codeAt)
      f += "ERROR.LOG holds: " + log + "; ";
    if (ReadFile(kesh + "player.dat") != (c.written ? WithRecord(before, 0, bought) : before))
      f += c.written ? "the record is not in player.dat; " : "player.dat changed; ";
    if (fs::exists(kesh + "player.daX")) f += "the lock file is left; ";
    f += TerminalLeftAsFound(sysop, state);
    if (sysop.Screen().find("Exitcode = " + std::to_string(c.code)) == std::string::npos)
      f += "the sysop's screen does not show the fault:\n" + sysop.Screen();
  });
  for (const Case& c : cases) EXPECT_EQ(c.found, "") << c.name;
}

// Two nodes in the shop at once. A node holds the lock only while it reads
// its record at start-up and while it writes it back, never through the
// visit: the lock keeps reads and write-backs apart, not visits. Each
// write-back applies what its visit did to the record as the file holds it
// then: on different records both visits are kept; on the same record both
// purchases are paid for, the later one's animal is the weapon, and
// ERROR.LOG tells the sysop that the second replaced the first.
TEST_F(FaultTable, TwoNodesAtOnce) {
  struct Case {
    const char* name;
    int player1, player2;
    bool together;  // both kick at the same moment
    std::string found;
  };
  Case cases[] = {
      {"different records, both ending at once", 0, 3, true, ""},
      {"the same record, node 1 ending first", 0, 0, false, ""},
  };
  RunInParallel(2, [&](std::size_t i) {
    Case& c = cases[i];
    std::string& f = c.found;
    const support::Programs& p = support::BuiltPrograms();
    ScratchDir scratch;
    const std::string dir = scratch.path(), kesh = dir + "/kesh/";
    CallerLine line1, line2;
    if (!MakeSample(kesh,
                    "--node 1 --player " + std::to_string(c.player1) + " --remote " + Quote(dir + "/bbs1") +
                        " --device " + Quote(line1.Device()),
                    &f) ||
        !MakeSample(kesh,
                    "--force --node 2 --player " + std::to_string(c.player2) + " --remote " + Quote(dir + "/bbs2") +
                        " --device " + Quote(line2.Device()),
                    &f))
      return;
    const std::string before = ReadFile(kesh + "player.dat");
    DoorProcess node1({dir, {p.binary, "1", kesh}, {}, -1});
    if (!Walk(line1, kToMenu, f)) return;
    if (fs::exists(kesh + "player.daX")) f += "node 1 holds the lock through its visit; ";
    DoorProcess node2({dir, {p.binary, "2", kesh}, {}, -1});
    if (!Walk(line2, kToMenu, f)) return;
    if (fs::exists(kesh + "player.daX")) f += "node 2 holds the lock through its visit; ";
    if (!Walk(line1, Then({}, {{"b", "What do you wish to buy?"},
                               {"a", "Buy the Angry Hampster? [N]:"},
                               {"y", "<MORE>"},
                               {" ", "What do you wish to do? [K]:"}}),
              f) ||
        !Walk(line2, Then({}, {{"b", "What do you wish to buy?"},
                               {"c", "Buy the Rabid Wombat? [N]:"},
                               {"y", "<MORE>"},
                               {" ", "What do you wish to do? [K]:"}}),
              f))
      return;
    PlayerRecord r1 = RecordOf(before, c.player1), r2 = RecordOf(before, c.player2);
    Hampster(r1);
    Buy(r2, 3, "Rabid Wombat", 3000, 20);
    std::string expected;
    if (c.together) {
      line1.Send("k");
      line2.Send("k");
      int rc1 = node1.WaitForExit(), rc2 = node2.WaitForExit();
      if (rc1 != 0 || rc2 != 0) f += "exit codes " + std::to_string(rc1) + " and " + std::to_string(rc2) + "; ";
      expected = WithRecord(WithRecord(before, c.player1, r1), c.player2, r2);
    } else {
      line1.Send("k");
      int rc1 = node1.WaitForExit();
      if (rc1 != 0) f += "node 1's exit code " + std::to_string(rc1) + "; ";
      if (ReadFile(kesh + "player.dat") != WithRecord(before, c.player1, r1))
        f += "node 1's write-back did not land; ";
      line2.Send("k");
      int rc2 = node2.WaitForExit();
      if (rc2 != 0) f += "node 2's exit code " + std::to_string(rc2) + "; ";
      // Node 2 read the record before node 1 wrote it: its purchase is paid
      // on top of node 1's, and its animal (the weapon field as node 2 left
      // it) replaces the one node 1 sold.
      PlayerRecord both = r2;
      SetGold(both, Gold(r1) - 3000);
      SetStrength(both, static_cast<std::int16_t>(Strength(r1) + 20));
      expected = WithRecord(before, c.player2, both);
      const std::string log = ReadFile(dir + "/ERROR.LOG");
      if (log.find("ZEZERAD - Node 2 - ") != 0 ||
          log.find("weapon: the visit's 3 \"Rabid Wombat\" replaced 1 \"Angry Hampster\", which the record got "
                   "meanwhile (it held 0 \"Foul Language\" when the visit began)\r\n") == std::string::npos)
        f += "ERROR.LOG does not tell of the two weapons: " + log + "; ";
      fs::remove(dir + "/ERROR.LOG");
    }
    f += CheckKesh(dir, expected);
  });
  for (const Case& c : cases) EXPECT_EQ(c.found, "") << c.name;
}

// A stale lock the door cannot delete (left by another user in a directory
// the door may not change): after its nine waits and the one attempt to
// delete it, the door goes on without the lock, unreported; the visit is
// saved as any other, and the lock, not the door's, stays. A request to end
// that comes while the door waits for that lock ends it at once: the visit
// never begins and nothing is written.
TEST_F(FaultTable, LockThatCannotBeDeleted) {
  std::string why;
  const std::string& shim = FaultShim(&why);
  if (shim.empty()) GTEST_FAIL() << why;
  struct Case {
    const char* name;
    bool terminate;  // SIGTERM while the door waits for the lock
    std::string found;
  };
  Case cases[] = {{"the visit goes on", false, ""}, {"SIGTERM while the door waits for it", true, ""}};
  RunInParallel(2, [&](std::size_t i) {
    Case& c = cases[i];
    std::string& f = c.found;
    const support::Programs& p = support::BuiltPrograms();
    OwnNode node;
    if (!node.Make(f)) return;
    const std::string &dir = node.dir, &kesh = node.kesh, &before = node.before;
    CallerLine& line = node.line;
    std::ofstream(kesh + "player.daX", std::ios::binary) << "";
    DoorProcess door({dir,
                      {p.binary, "1", kesh},
                      {"LD_PRELOAD=" + shim, "ZZ_FAULT=deny-unlink", "ZZ_FAULT_NAME=player.daX", AsanLetsThePreloadGo()},
                      -1});
    std::string expected = before;
    if (c.terminate) {
      // Fourteen characters answer the RIP query at once; the line end the
      // door sends after it comes right before the lock.
      if (!line.WaitForBytes("\x1b[!")) f += "no RIP query; ";
      line.Send("..............");
      if (!line.WaitForBytes("\r\n")) f += "the RIP wait never ended; ";
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      const auto sent = std::chrono::steady_clock::now();
      door.Signal(SIGTERM);
      int rc = door.WaitForExit();
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
      if (rc != 0) f += "exit code " + std::to_string(rc) + "; ";
      // Well within the 300 ms of the wait still left (the door itself ends
      // in milliseconds; the margin is for a loaded machine).
      if (ms > 1000) f += "the door ended " + std::to_string(ms) + " ms after SIGTERM; ";
      if (line.Text().find("Shall you enter?") != std::string::npos) f += "the visit began; ";
    } else {
      if (!Walk(line, kBoughtHampster, f)) return;
      line.Send("k");
      int rc = door.WaitForExit();
      if (rc != 0) f += "exit code " + std::to_string(rc) + "; ";
      expected = WithHampster(before);
    }
    if (ReadFile(kesh + "player.dat") != expected) f += "player.dat is not as the visit left it; ";
    if (!fs::exists(kesh + "player.daX")) f += "the lock that could not be deleted is gone; ";
    for (const char* log : {"ERROR.LOG", "error.log"})
      if (fs::exists(dir + "/" + log)) f += std::string(log) + " written: " + ReadFile(dir + "/" + log) + "; ";
  });
  for (const Case& c : cases) EXPECT_EQ(c.found, "") << c.name;
}

// A fault inside the program (a fatal signal) at the menu after a purchase:
// the program dies of the signal as a board expects, with a dated record in
// ERROR.LOG that names the node and the signal; the purchase not yet written
// back is lost, and no lock is left behind.
TEST_F(FaultTable, FatalSignalLeavesARecord) {
  struct Case {
    int sig;
    const char* named;
    std::string found;
  };
  Case cases[] = {{SIGSEGV, "signal 11 (SIGSEGV", ""},
                  {SIGABRT, "signal 6 (SIGABRT", ""},
                  {SIGSYS, "signal 31 (SIGSYS", ""},
                  {SIGTRAP, "signal 5 (SIGTRAP", ""}};
  RunInParallel(std::size(cases), [&](std::size_t i) {
    Case& c = cases[i];
    std::string& f = c.found;
    const support::Programs& p = support::BuiltPrograms();
    OwnNode node;
    if (!node.Make(f)) return;
    const std::string &dir = node.dir, &kesh = node.kesh, &before = node.before;
    CallerLine& line = node.line;
    // No core file in the scratch directory: only the record is looked at.
    DoorProcess door({dir, {"/bin/sh", "-c", "ulimit -c 0; exec \"$0\" \"$@\"", p.binary, "1", kesh}, {}, -1});
    if (!Walk(line, kBoughtHampster, f)) return;
    door.Signal(c.sig);
    const int rc = door.WaitForExit();
    if (rc != 128 + c.sig) f += "exit code " + std::to_string(rc) + "; ";
    const std::string log = ReadFile(dir + "/ERROR.LOG");
    if (log.rfind("ZEZERAD - Node 1 - 20", 0) != 0) f += "no dated record naming the node: " + log + "; ";
    if (log.find(c.named) == std::string::npos) f += "the signal is not named: " + log + "; ";
    if (ReadFile(kesh + "player.dat") != before) f += "player.dat changed; ";
    if (fs::exists(kesh + "player.daX")) f += "a lock is left; ";
  });
  for (const Case& c : cases) EXPECT_EQ(c.found, "") << c.named;
}

// The names in KESH's directory other than the list itself.
std::string OnlyTheList(const std::string& kesh) {
  std::string others;
  for (const auto& e : fs::directory_iterator(kesh))
    if (e.path().filename() != "3rdparty.dat") others += e.path().filename().string() + " ";
  return others;
}

// The module list is rewritten into a new file that then takes the old one's
// place: the install cut short at any point leaves the old list whole, and
// the next install works.
TEST_F(FaultTable, ModuleListRewriteCutShortLeavesTheOldList) {
  std::string why;
  const std::string& shim = FaultShim(&why);
  if (shim.empty()) GTEST_FAIL() << why;
  struct Case {
    const char* name;
    const char* mode;
    const char* file;
    int status;           // the program's exit status
    bool restoresScreen;  // not after SIGKILL
    std::string found;
  };
  Case cases[] = {
      {"killed between the write and the rename", "kill-rename", "3rdparty.dat", 128 + SIGKILL, false, ""},
      {"the disk full while the new list is written", "disk-full", "3rdparty.dat.new-*", 101, true, ""},
      {"the rename refused", "deny-rename", "3rdparty.dat", 5, true, ""},
      {"the directory no longer takes a new file", "deny-write", "3rdparty.dat.new-*", 5, true, ""},
  };
  const std::string others = "Dragon Lair\r\n/doors/lair/LAIR * /opt/kesh/\r\n`0The Lair\r\n" +
                             std::string(300, 'x') + "\r\nlast line without an end";
  RunInParallel(std::size(cases), [&](std::size_t i) {
    Case& c = cases[i];
    std::string& f = c.found;
    ScratchDir scratch;
    const std::string dir = scratch.path(), kesh = dir + "/kesh", list = kesh + "/3rdparty.dat";
    fs::create_directory(kesh);
    std::ofstream(list, std::ios::binary) << others;
    const std::string binary = Quote(support::BuiltPrograms().binary);
    {
      support::TmuxPane sysop(dir);
      if (!sysop.StartHeld(FaultEnv(shim, c.mode, c.file) + binary + " config")) {
        f = "the sysop's terminal did not start";
        return;
      }
      const std::string state = sysop.State();
      sysop.Go();
      if (!sysop.WaitFor("Please enter your KESH path")) f += "no path prompt:\n" + sysop.Screen();
      sysop.Keys(Quote(kesh) + " Enter");
      int rc = sysop.WaitForExit();
      if (rc != c.status) f += "exit status " + std::to_string(rc) + "; " + sysop.Screen();
      if (ReadFile(list) != others) f += "the list now holds: " + ReadFile(list) + "; ";
      if (c.restoresScreen) {
        f += TerminalLeftAsFound(sysop, state);
        if (OnlyTheList(kesh) != "") f += "left behind: " + OnlyTheList(kesh) + "; ";
        // The sysop learns which file could not be written, on the screen
        // and in ERROR.LOG.
        if (sysop.Screen().find("While writing") == std::string::npos) f += "no cause on the screen:\n" + sysop.Screen();
        const std::string log = ReadFile(dir + "/ERROR.LOG");
        if (log.find("ZEZERAD - Setup - ") == std::string::npos || log.find("While writing " + list + "\r\n") == std::string::npos ||
            log.find("Exitcode = " + std::to_string(c.status) + "\r\n") == std::string::npos)
          f += "ERROR.LOG holds: " + log + "; ";
      }
    }
    support::TmuxPane again(dir);
    if (!again.StartHeld(binary + " config")) {
      f += "the second terminal did not start";
      return;
    }
    again.Go();
    if (!again.WaitFor("Please enter your KESH path")) f += "no path prompt the second time; ";
    again.Keys(Quote(kesh) + " Enter");
    if (!again.WaitFor("Installed!")) f += "the second install failed:\n" + again.Screen();
    again.Keys("Space");
    if (again.WaitForExit() != 0) f += "the second install did not end with 0; ";
    const std::string entry = fs::path(support::BuiltPrograms().binary).parent_path().string() + "/ZEZERAD * " + kesh +
                              "/\r\n`%The `4Gloamhaven `%Zez Erad\r\n";
    if (ReadFile(list) != others + "\r\n" + entry) f += "after the second install the list holds: " + ReadFile(list);
    if (OnlyTheList(kesh) != "") f += "left behind after the second install: " + OnlyTheList(kesh) + "; ";
  });
  for (const Case& c : cases) EXPECT_EQ(c.found, "") << c.name;
}

}  // namespace
}  // namespace faults

// SPDX-License-Identifier: MIT
// What the fault tables share: the program and the sample generator, a
// private scratch directory per case, the caller's line as a pseudo-terminal
// that the test holds, the door started as a child process of the test (no
// local terminal) or in a tmux pane that is the sysop's terminal
// (support/tmux.h), and the preloaded library that makes a named file fail.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hostfiles/player_record.h"
#include "support/programs.h"
#include "support/pty_pair.h"
#include "support/scratch_dir.h"
#include "support/tmux.h"
#include "visit_fixture.h"

namespace faults {

namespace fs = std::filesystem;
using visit::Quote;
using visit::ReadFile;

using support::ScratchDir;

// The preloaded fault library, built once per test program from its source
// with the system's C compiler; empty (with the reason) when it cannot be.
inline const std::string& FaultShim(std::string* why = nullptr) {
  static std::string built, reason;
  static std::once_flag once;
  std::call_once(once, [] {
    // Beside this header: where the compiler found it, or under the source
    // tree that the environment names.
    const support::Programs& p = support::BuiltPrograms();
    std::string source = (fs::path(__FILE__).parent_path() / "fault_shim.c").string();
    if (!fs::exists(source) && !p.source.empty()) source = p.source + "/tests/end_to_end/fault_shim.c";
    if (!fs::exists(source)) {
      reason = "tests/end_to_end/fault_shim.c is not found";
      return;
    }
    static ScratchDir dir;  // lives as long as the test program
    std::string out = dir.path() + "/libzzfault.so";
    const char* cc = std::getenv("CC");
    std::string cmd = std::string(cc && *cc ? cc : "cc") + " -shared -fPIC -O1 -o " + Quote(out) + " " +
                      Quote(source) + " -ldl 2>&1";
    std::string log = visit::Output(cmd);
    if (fs::exists(out)) {
      built = out;
    } else {
      reason = "cannot build the fault library: " + cmd + "\n" + log;
    }
  });
  if (why != nullptr) *why = reason;
  return built;
}

using support::Visible;

// The caller's end of the line: the master side of a pseudo-terminal whose
// other side the door opens as its serial device or has as its standard
// input and output.
class CallerLine {
 public:
  CallerLine() : pty_({.nonBlockingMaster = true}) {}
  CallerLine(const CallerLine&) = delete;
  CallerLine& operator=(const CallerLine&) = delete;

  bool Open() const { return pty_.Open(); }
  const std::string& Device() const { return pty_.name; }
  int Slave() const { return pty_.slave; }
  // The test's own copy of the slave side goes once the door has its own,
  // so that closing the master is a hang-up the door alone sees.
  void ReleaseSlave() { pty_.CloseSlave(); }

  void Send(const std::string& bytes) { (void)pty_.Write(bytes); }
  void HangUp() { pty_.CloseMaster(); }

  // Forgets what was received so far (a long visit's screens), so that the
  // next waits look at what comes from now on.
  void Forget() {
    Drain();
    raw_.clear();
    seen_ = rawSeen_ = 0;
  }
  // Everything received so far, as the caller's terminal would show it.
  std::string Text() {
    Drain();
    return Visible(raw_);
  }
  // Waits until the bytes arrive, as they were sent (sequences and all),
  // after the last bytes waited for this way.
  bool WaitForBytes(const std::string& bytes, int seconds = 30) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      Drain();
      std::size_t at = raw_.find(bytes, rawSeen_);
      if (at != std::string::npos) {
        rawSeen_ = at + bytes.size();
        return true;
      }
      if (std::chrono::steady_clock::now() > deadline || pty_.master < 0) return false;
      pollfd p{pty_.master, POLLIN, 0};
      ::poll(&p, 1, 20);
    }
  }
  // Waits until the text appears after the last text waited for.
  bool WaitFor(const std::string& text, int seconds = 30) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      std::string visible = Text();
      std::size_t at = visible.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      if (std::chrono::steady_clock::now() > deadline || pty_.master < 0) return false;
      pollfd p{pty_.master, POLLIN, 0};
      ::poll(&p, 1, 50);
    }
  }

 private:
  void Drain() {
    char buf[4096];
    ssize_t n;
    while (pty_.master >= 0 && (n = ::read(pty_.master, buf, sizeof buf)) > 0)
      raw_.append(buf, static_cast<std::size_t>(n));
  }
  support::PtyPair pty_;
  std::string raw_;
  std::size_t seen_ = 0, rawSeen_ = 0;
};

// One step of a caller's script.
struct Step {
  const char* keys;   // what the caller types ("" for nothing)
  const char* await;  // then waits for this on the line
};

// From the door's start to the shop's menu.
inline const std::vector<Step> kToMenu = {
    {"", "Shall you enter? [N]:"}, {"y", "to yourself."}, {"", "<MORE>"}, {" ", "What do you wish to do? [K]:"}};

// Plays the script on the line (a CallerLine, or anything that sends, waits
// for and shows text alike); false, with what the caller saw, when a text
// never came.
template <typename Line>
bool Walk(Line& line, const std::vector<Step>& steps, std::string& found) {
  for (const Step& step : steps) {
    line.Send(step.keys);
    if (!line.WaitFor(step.await)) {
      found += std::string("never saw \"") + step.await + "\"; the caller saw:\n" + line.Text();
      return false;
    }
  }
  return true;
}

// The door as a child process in its own session, with no terminal of the
// sysop's: the view stays off and only the caller's line talks to it.
class DoorProcess {
 public:
  struct Options {
    std::string cwd;
    std::vector<std::string> args;
    std::vector<std::string> env;  // NAME=value added to (or replacing in) the test's environment
    int lineFd = -1;  // standard input and output (the BBS's line); else /dev/null
    bool viewAllowed = false;  // ZEZERAD_NO_TERMINAL left unset: the view may start where the door allows it
  };
  // What else a case may set up for the door's start.
  struct Surroundings {
    int stderrFd = -1;  // standard error; else the output file beside stdout's
    // Limits the door starts under (resource and value, soft and hard), as a
    // board or its shell sets them.
    std::vector<std::pair<int, rlim_t>> limits;
  };
  explicit DoorProcess(const Options& o) : DoorProcess(o, Surroundings{}) {}
  DoorProcess(const Options& o, const Surroundings& around) {
    std::vector<std::string> args = o.args;
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    if (!o.viewAllowed) env.emplace_back("ZEZERAD_NO_TERMINAL=1");
    std::erase_if(env, [&](const std::string& e) { return o.viewAllowed && e.rfind("ZEZERAD_NO_TERMINAL=", 0) == 0; });
    // An entry given here takes the place of the inherited one of its name.
    for (const std::string& e : o.env) {
      const std::string name = e.substr(0, e.find('=') + 1);
      std::erase_if(env, [&](const std::string& old) { return old.compare(0, name.size(), name) == 0; });
      env.push_back(e);
    }
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string log = o.cwd + "/door-output.txt";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      int null = ::open("/dev/null", O_RDWR);
      int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (o.lineFd >= 0) {
        // As a board starts a native door: the line is the controlling
        // terminal, and the caller hanging up sends SIGHUP.
        ::ioctl(o.lineFd, TIOCSCTTY, 0);
        ::dup2(o.lineFd, 0);
        ::dup2(o.lineFd, 1);
      } else {
        ::dup2(null, 0);
        ::dup2(out >= 0 ? out : null, 1);
      }
      ::dup2(around.stderrFd >= 0 ? around.stderrFd : out >= 0 ? out : null, 2);
      for (const auto& [resource, value] : around.limits) {
        const rlimit limit{value, value};
        if (::setrlimit(static_cast<__rlimit_resource_t>(resource), &limit) != 0) ::_exit(125);
      }
      if (::chdir(o.cwd.c_str()) != 0) ::_exit(126);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
  }
  ~DoorProcess() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  int Pid() const { return pid_; }
  void Signal(int sig) const {
    if (pid_ > 0 && !reaped_) ::kill(pid_, sig);
  }
  // True while the program runs; once it has ended it is reaped here.
  bool Running() {
    if (pid_ <= 0 || reaped_) return false;
    if (::waitpid(pid_, &status_, WNOHANG) != pid_) return true;
    reaped_ = true;
    return false;
  }
  // The exit code, 128 + the signal after a signal, or -1 when the program
  // has not ended in time (it is killed then).
  int WaitForExit(int seconds = 30) {
    if (pid_ <= 0) return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (Running()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        reaped_ = true;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status_)) return WEXITSTATUS(status_);
    if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
    return -1;
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// The preloaded fault as environment settings for a door command; the
// sanitizers' runtime, where the program has one, lets it go first.
// after: the fault applies only once a file of that path exists (empty: from the start).
inline std::string FaultEnv(const std::string& shim, const std::string& mode, const std::string& name,
                            const std::string& after = "") {
  return "env LD_PRELOAD=" + Quote(shim) + " ZZ_FAULT=" + mode + " ZZ_FAULT_NAME=" + Quote(name) +
         (after.empty() ? std::string() : " ZZ_FAULT_AFTER=" + Quote(after)) +
         " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" ";
}

// The same for an environment entry of a door started directly: the
// sanitizers' options as the test has them, and the preloaded library first.
inline std::string AsanLetsThePreloadGo() {
  const char* options = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (options && *options ? std::string(options) + ":" : "") +
         "verify_asan_link_order=0";
}

// Runs each case on a thread of its own, a few at a time; every case keeps
// its findings in its own slot, reported by the test's thread afterwards.
inline void RunInParallel(std::size_t count, const std::function<void(std::size_t)>& run, std::size_t width = 8) {
  std::size_t next = 0;
  std::mutex m;
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < width && t < count; ++t) {
    threads.emplace_back([&] {
      for (;;) {
        std::size_t i;
        {
          std::lock_guard<std::mutex> lock(m);
          if (next >= count) return;
          i = next++;
        }
        run(i);
      }
    });
  }
  for (std::thread& t : threads) t.join();
}

// Record k of a player.dat image.
inline PlayerRecord RecordOf(const std::string& file, int k) {
  PlayerRecord r;
  std::copy(file.begin() + k * static_cast<long>(kPlayerRecordSize),
            file.begin() + (k + 1) * static_cast<long>(kPlayerRecordSize), r.bytes.begin());
  return r;
}
inline std::string WithRecord(std::string file, int k, const PlayerRecord& r) {
  file.replace(static_cast<std::size_t>(k) * kPlayerRecordSize, kPlayerRecordSize,
               reinterpret_cast<const char*>(r.bytes.data()), kPlayerRecordSize);
  return file;
}

// The shop's changes to a record, made as a visit makes them.
inline void Buy(PlayerRecord& r, std::int16_t number, const char* name, std::int32_t price, std::int16_t bonus) {
  SetGold(r, Gold(r) - price);
  SetWeaponName(r, name);
  SetWeaponNumber(r, number);
  SetStrength(r, static_cast<std::int16_t>(Strength(r) + bonus));
}
inline void Sell(PlayerRecord& r, std::int32_t sellingPrice, std::int16_t bonus) {
  SetGold(r, Gold(r) + sellingPrice);
  SetWeaponName(r, "Foul Language");
  SetWeaponNumber(r, 0);
  SetStrength(r, static_cast<std::int16_t>(Strength(r) - bonus));
}

using support::MakeSample;

inline std::vector<Step> Then(std::vector<Step> steps, const std::vector<Step>& more) {
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

inline void Hampster(PlayerRecord& r) { Buy(r, 1, "Angry Hampster", 200, 5); }
// The file's bytes with player k having bought the Angry Hampster.
inline std::string WithHampster(const std::string& file, int k = 0) {
  PlayerRecord r = RecordOf(file, k);
  Hampster(r);
  return WithRecord(file, k, r);
}

// Up to the menu after buying the Angry Hampster.
inline const std::vector<Step> kBoughtHampster = Then(kToMenu, {{"b", "What do you wish to buy?"},
                                                                {"a", "Buy the Angry Hampster? [N]:"},
                                                                {"y", "so happy with your new Angry Hampster"},
                                                                {"", "<MORE>"},
                                                                {" ", "What do you wish to do? [K]:"}});

// What a finished case found: empty when all was as it must be.
inline std::string CheckKesh(const std::string& dir, const std::string& expected) {
  std::string found;
  const std::string kesh = dir + "/kesh/";
  std::string now = ReadFile(kesh + "player.dat");
  if (now.size() != expected.size()) {
    found += "player.dat has " + std::to_string(now.size()) + " bytes; ";
  } else {
    for (int k = 0; k * kPlayerRecordSize < now.size(); ++k) {
      std::size_t at = static_cast<std::size_t>(k) * kPlayerRecordSize;
      if (now.compare(at, kPlayerRecordSize, expected, at, kPlayerRecordSize) != 0) {
        PlayerRecord r = RecordOf(now, k), e = RecordOf(expected, k);
        found += "record " + std::to_string(k) + " differs (gold " + std::to_string(Gold(r)) + " for " +
                 std::to_string(Gold(e)) + ", weapon " + std::to_string(WeaponNumber(r)) + " for " +
                 std::to_string(WeaponNumber(e)) + "); ";
      }
    }
  }
  if (fs::exists(kesh + "player.daX")) found += "the lock file is left; ";
  for (const char* log : {"ERROR.LOG", "error.log"})
    if (fs::exists(dir + "/" + log)) found += std::string(log) + " written: " + ReadFile(dir + "/" + log) + "; ";
  return found;
}

// A node of its own for one case: a scratch directory holding the sample
// KESH directory, the caller on a line the test holds, and player.dat as the
// sample made it.
struct OwnNode {
  ScratchDir scratch;
  std::string dir = scratch.path(), kesh = dir + "/kesh/";
  CallerLine line;
  std::string before;
  // The sample for a remote caller on the line (with more options of the
  // generator); false, with why in found, when it cannot be made.
  bool Make(std::string& found, const std::string& options = "") {
    if (!MakeSample(kesh, options + " --remote " + Quote(dir + "/bbs") + " --device " + Quote(line.Device()), &found))
      return false;
    before = ReadFile(kesh + "player.dat");
    return true;
  }
};

}  // namespace faults

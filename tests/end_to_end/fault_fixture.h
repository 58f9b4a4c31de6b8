// What the fault tables share: the program and the sample generator, a
// private scratch directory per case, the caller's line as a pseudo-terminal
// that the test holds, the door started as a child process of the test (no
// local terminal) or in a tmux pane that is the sysop's terminal, and the
// preloaded library that makes a named file fail.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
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
#include "support/scratch_dir.h"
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

// The text a terminal would show of what the door sent: colour and cursor
// sequences taken out.
inline std::string Visible(const std::string& raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\x1b' && i + 1 < raw.size() && raw[i + 1] == '[') {
      i += 2;
      while (i < raw.size() && !(raw[i] >= '@' && raw[i] <= '~')) ++i;
      continue;
    }
    out += raw[i];
  }
  return out;
}

// The caller's end of the line: the master side of a pseudo-terminal whose
// other side the door opens as its serial device or has as its standard
// input and output.
class CallerLine {
 public:
  CallerLine() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) == 0) {
      ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
      ::fcntl(master_, F_SETFD, FD_CLOEXEC);
      ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
      device_ = name;
    }
  }
  ~CallerLine() {
    HangUp();
    if (slave_ >= 0) ::close(slave_);
  }
  CallerLine(const CallerLine&) = delete;
  CallerLine& operator=(const CallerLine&) = delete;

  bool Open() const { return master_ >= 0; }
  const std::string& Device() const { return device_; }
  int Slave() const { return slave_; }
  // The test's own copy of the slave side goes once the door has its own,
  // so that closing the master is a hang-up the door alone sees.
  void ReleaseSlave() {
    if (slave_ >= 0) ::close(slave_);
    slave_ = -1;
  }

  void Send(const std::string& bytes) {
    if (master_ >= 0) (void)!::write(master_, bytes.data(), bytes.size());
  }
  void HangUp() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  // Everything received so far, as the caller's terminal would show it.
  std::string Text() {
    Drain();
    return Visible(raw_);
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
      if (std::chrono::steady_clock::now() > deadline || master_ < 0) return false;
      pollfd p{master_, POLLIN, 0};
      ::poll(&p, 1, 50);
    }
  }

 private:
  void Drain() {
    char buf[4096];
    ssize_t n;
    while (master_ >= 0 && (n = ::read(master_, buf, sizeof buf)) > 0) raw_.append(buf, static_cast<std::size_t>(n));
  }
  int master_ = -1, slave_ = -1;
  std::string device_, raw_;
  std::size_t seen_ = 0;
};

// The door as a child process in its own session, with no terminal of the
// sysop's: the view stays off and only the caller's line talks to it.
class DoorProcess {
 public:
  struct Options {
    std::string cwd;
    std::vector<std::string> args;
    std::vector<std::string> env;  // NAME=value added to the test's environment
    int lineFd = -1;  // standard input and output (the BBS's line); else /dev/null
  };
  explicit DoorProcess(const Options& o) {
    std::vector<std::string> args = o.args;
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    env.emplace_back("ZEZERAD_NO_TERMINAL=1");
    for (const std::string& e : o.env) env.push_back(e);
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
      ::dup2(out >= 0 ? out : null, 2);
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
  // The exit code, 128 + the signal after a signal, or -1 when the program
  // has not ended in time (it is killed then).
  int WaitForExit(int seconds = 30) {
    if (pid_ <= 0) return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        reaped_ = true;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        return -1;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        reaped_ = true;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// The sysop's terminal: a tmux pane of 80 by 25 on a server of its own. The
// pane's shell records the terminal modes, waits until the test says go (so
// that the test can look at the pane and pipe its output first), runs the
// door command, writes its exit status and stays, so that the pane and its
// pseudo-terminal outlive the program.
class SysopTerminal {
 public:
  explicit SysopTerminal(const std::string& dir)
      : socket_("zz_fault_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++)), dir_(dir) {
    std::ofstream(dir_ + "/tmux.conf") << "set -g status off\nset -g remain-on-exit on\n"
                                          "set -g default-terminal screen\n"
                                          "set -g set-clipboard on\n";
  }
  ~SysopTerminal() {
    std::string socketPath = started_ ? Display("#{socket_path}") : std::string();
    Run("kill-server");
    if (!socketPath.empty()) ::unlink(socketPath.c_str());
  }
  SysopTerminal(const SysopTerminal&) = delete;
  SysopTerminal& operator=(const SysopTerminal&) = delete;

  // The door command runs through sh in the directory; "$$" written to
  // door.pid by the shell that becomes the door.
  bool Start(const std::string& doorCommand) {
    std::string script = "stty -g > modes.before; while [ ! -e go ]; do sleep 0.05; done; sh -c " +
                         Quote("echo $$ > door.pid; exec " + doorCommand) +
                         "; echo $? > status.new && mv status.new status; exec sleep 100000";
    started_ = true;
    return Run("-f " + Quote(dir_ + "/tmux.conf") + " new-session -d -x 80 -y 25 -s zz -c " + Quote(dir_) + " " +
               Quote("env -u ZEZERAD_NO_TERMINAL sh -c " + Quote(script))) == 0 &&
           visit::Poll([&] { return fs::exists(dir_ + "/modes.before"); }, 20);
  }
  // Sends the pane's output (what programs write to the terminal) to a file.
  void PipeOutputTo(const std::string& file) { Run("pipe-pane -O -t zz " + Quote("cat >> " + Quote(file))); }
  void Go() { std::ofstream(dir_ + "/go") << ""; }

  void Keys(const std::string& keys) { Run("send-keys -t zz " + keys); }
  std::string Screen() { return Tm("capture-pane -p -t zz"); }
  // The server's paste buffers, which a clipboard request would fill.
  std::string Buffers() { return Tm("list-buffers"); }
  bool WaitFor(const std::string& text, int seconds = 30) {
    return visit::Poll([&] { return Screen().find(text) != std::string::npos; }, seconds);
  }
  std::string Display(const std::string& format) {
    std::string out = Tm("display-message -p -t zz " + Quote(format));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
  // What a program may leave changed on a terminal: the screen in use, the
  // cursor, the keypad and mouse modes, the size and the title.
  std::string State() {
    return Display(
        "alternate=#{alternate_on} cursor=#{cursor_flag} keypad=#{keypad_flag} "
        "cursorkeys=#{keypad_cursor_flag} insert=#{insert_flag} mouse=#{mouse_any_flag} "
        "origin=#{origin_flag} wrap=#{wrap_flag} size=#{pane_width}x#{pane_height} title=#{pane_title}");
  }
  // The terminal modes now, in the form stty -g gives them.
  std::string Modes() {
    std::string out = visit::Output("stty -g -F " + Quote(Display("#{pane_tty}")) + " 2>&1");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  std::string ModesBefore() {
    std::string out = ReadFile(dir_ + "/modes.before");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  int DoorPid() {
    if (!visit::Poll([&] { return !ReadFile(dir_ + "/door.pid").empty(); }, 20)) return -1;
    return std::atoi(ReadFile(dir_ + "/door.pid").c_str());
  }
  // The door's exit status once it has ended, or -1.
  int WaitForExit(int seconds = 30) {
    const std::string file = dir_ + "/status";
    if (!visit::Poll([&] { return fs::exists(file); }, seconds)) return -1;
    return std::atoi(ReadFile(file).c_str());
  }

 private:
  int Run(const std::string& args) {
    int status = std::system(("tmux -L " + socket_ + " " + args + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Tm(const std::string& args) { return visit::Output("tmux -L " + socket_ + " " + args + " 2>/dev/null"); }

  static inline std::atomic<int> counter_{0};
  std::string socket_, dir_;
  bool started_ = false;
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

// Writes a sample KESH directory with the generator; false with the reason.
inline bool MakeSample(const std::string& kesh, const std::string& options, std::string* why) {
  std::string cmd = Quote(support::BuiltPrograms().generator) + " " + options + " " + Quote(kesh) + " 2>&1";
  std::string out = visit::Output(cmd + "; echo rc=$?");
  if (out.find("rc=0") == std::string::npos) {
    if (why) *why = cmd + ": " + out;
    return false;
  }
  return true;
}

}  // namespace faults

// SPDX-License-Identifier: MIT
// The whole-process measurements: the real ZEZERAD binary driven over
// pseudo-terminals the way a BBS and a caller drive it, against trivial
// reference programs measured in the same run.
//
//   zz_bench_driver visit  ZEZERAD ref_echo ref_tick [EARLIER-ZEZERAD]
//                                              idle CPU and wakeups at the
//                                              menu, key-to-echo latency,
//                                              system calls and CPU a key,
//                                              peak memory, the fixed waits;
//                                              with the sysop's view, then as
//                                              a BBS runs it without one;
//                                              the earlier build's the same
//                                              way, between them
//   zz_bench_driver start  ZEZERAD ref_print  start to the first byte of the
//                                              shop on a local session, and
//                                              on a remote one whose terminal
//                                              answers position requests or not
//   zz_bench_driver banner ZEZERAD            the banner's prescribed second
//   zz_bench_driver flood  ZEZERAD            a key behind 4 MiB of telnet
//                                              NOPs on a DOOR32 socket
//
// Each figure is printed as one line "figure <key> <value> <unit>" so that
// scripts/bench.sh can build its table from them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "doorkit/serial/telnet.h"
#include "proc_sample.h"
#include "tests/support/programs.h"
#include "tests/support/pty_pair.h"

using namespace doorkit;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The KESH directory of the run, removed however the driver ends.
std::string gScratch;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "zz_bench_driver: %s\n", what.c_str());
  if (!gScratch.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(gScratch, ec);
  }
  std::exit(1);
}

void Figure(const char* key, double value, const char* unit) {
  std::printf("figure %s %.4f %s\n", key, value, unit);
  std::fflush(stdout);
}

// ---------------------------------------------------------------- files

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("cannot write " + path);
}

// A KESH directory for node 1 made by the sample generator built beside the
// program; its player (record 1) carries a Doberman, so that the sale
// question can be asked and declined any number of times. remote: the caller
// is on the line that is standard input and output; otherwise DOOR.SYS names
// COM0 and the session is local.
std::string MakeKeshDir(const std::string& binary, bool remote) {
  std::string pattern = (std::filesystem::temp_directory_path() / "zz-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp");
  std::string dir = pattern + "/";
  gScratch = dir;
  std::string why;
  if (!support::MakeSample(dir, "-n 1 -p 1 -t 120 -r " + support::ShellQuote(dir + "drop") + (remote ? " --fossil" : ""),
                           &why, support::GeneratorBeside(binary)))
    Fail("the sample generator failed: " + why);
  if (!remote) {
    // COM0 in the drop file: the caller is at the local keyboard.
    std::ifstream in(dir + "drop/DOOR.SYS", std::ios::binary);
    std::string doorSys((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (doorSys.rfind("COM1:", 0) != 0) Fail("the sample DOOR.SYS does not start with COM1:");
    WriteFile(dir + "drop/DOOR.SYS", "COM0:" + doorSys.substr(5));
  }
  return dir;
}

// ---------------------------------------------------------------- ptys

// A pseudo-terminal of 80 by 25; raw for the reference programs (the door
// sets its line raw itself).
std::unique_ptr<support::PtyPair> OpenPty(bool raw) {
  auto p = std::make_unique<support::PtyPair>(support::PtyPair::Options{.raw = raw, .rows = 25, .columns = 80});
  if (!p->Open()) Fail("openpty");
  return p;
}

// Starts argv in a new session. line becomes standard input and output;
// ctty (may equal line) the controlling terminal and standard error.
pid_t Spawn(const std::vector<std::string>& argv, int line, int ctty, const std::string& cwd, int inherit = -1) {
  pid_t pid = ::fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    ::setsid();
    if (ctty >= 0) ::ioctl(ctty, TIOCSCTTY, 0);
    int err = ctty >= 0 ? ctty : ::open("/dev/null", O_WRONLY);
    ::dup2(line, 0);
    ::dup2(line, 1);
    ::dup2(err, 2);
    // An inherited descriptor (the caller's socket) is handed over as fd 3.
    if (inherit >= 0) ::dup2(inherit, 3);
    for (int fd = inherit >= 0 ? 4 : 3; fd < 256; ++fd) ::close(fd);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::setenv("TERM", "xterm-256color", 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

// Reads both ends a child writes to: the caller's line (kept) and the
// sysop's terminal (drained so that the view never blocks on it).
struct Watch {
  int line = -1;
  int sysop = -1;
  std::string lineOut;   // everything the caller received
  std::size_t mark = 0;  // where the current search starts
  std::string sysopOut;  // the sysop's terminal, when kept

  // Reads what is ready within timeoutMs. Returns the bytes read from line.
  std::size_t Pump(int timeoutMs) {
    std::array<pollfd, 2> fds{};
    int n = 0;
    if (line >= 0) fds[n++] = pollfd{line, POLLIN, 0};
    if (sysop >= 0 && sysop != line) fds[n++] = pollfd{sysop, POLLIN, 0};
    if (::poll(fds.data(), static_cast<nfds_t>(n), timeoutMs) <= 0) return 0;
    std::size_t got = 0;
    char buf[8192];
    for (int i = 0; i < n; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
      if (r <= 0) {
        // The far end is gone: stop watching it.
        if (fds[i].fd == line) line = -1;
        if (fds[i].fd == sysop) sysop = -1;
        continue;
      }
      if (fds[i].fd == line) {
        lineOut.append(buf, static_cast<std::size_t>(r));
        got += static_cast<std::size_t>(r);
      } else {
        sysopOut.append(buf, static_cast<std::size_t>(r));
        if (sysopOut.size() > (1u << 20)) sysopOut.erase(0, sysopOut.size() - (1u << 16));
      }
    }
    return got;
  }

  // Waits until text appears behind the mark; the mark moves past it.
  bool WaitFor(std::string_view text, int timeoutMs) {
    auto t0 = Clock::now();
    for (;;) {
      std::size_t at = lineOut.find(text, mark);
      if (at != std::string::npos) {
        mark = at + text.size();
        return true;
      }
      double left = timeoutMs - MsSince(t0);
      if (left <= 0) return false;
      Pump(static_cast<int>(std::min(left, 50.0)) + 1);
    }
  }

  // Waits until the line has been quiet for quietMs.
  void WaitQuiet(int quietMs) {
    while (Pump(quietMs) > 0) {
    }
  }

  // Sends one key and returns the milliseconds until the first byte back.
  double KeyToFirstByte(char key, int timeoutMs) {
    std::size_t before = lineOut.size();
    auto t0 = Clock::now();
    if (::write(line, &key, 1) != 1) Fail("write to the line");
    while (lineOut.size() == before) {
      if (MsSince(t0) > timeoutMs) Fail(std::string("no answer to key ") + key);
      Pump(timeoutMs);
    }
    return MsSince(t0);
  }
};

void Expect(Watch& w, std::string_view text, int timeoutMs, const char* where) {
  if (!w.WaitFor(text, timeoutMs)) {
    auto tail = [](const std::string& s) {
      std::string t = s.substr(s.size() > 600 ? s.size() - 600 : 0);
      for (char& c : t)
        if (static_cast<unsigned char>(c) < 32 && c != '\n') c = '.';
      return t;
    };
    Fail(std::string("timed out waiting for \"") + std::string(text) + "\" " + where + "\n  the line ended with: " +
         tail(w.lineOut) + "\n  the sysop's terminal ended with: " + tail(w.sysopOut));
  }
}

// ---------------------------------------------------------------- /proc

// Waits for the child to end within timeoutMs (then kills it).
int Reap(pid_t pid, int timeoutMs, rusage* usage, Watch* w = nullptr) {
  auto t0 = Clock::now();
  int status = 0;
  for (;;) {
    pid_t r = ::wait4(pid, &status, WNOHANG, usage);
    if (r == pid) break;
    if (MsSince(t0) > timeoutMs) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, usage);
      Fail("the program did not end in time");
    }
    if (w) w->Pump(2); else ::usleep(2000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  std::size_t i = static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

int Env(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// ---------------------------------------------------------------- visit

// A caller's keystrokes come at least this far apart; by then a door has
// gone back to its wait.
constexpr int kThinkMs = 8;

// The trivial echo program on a line of its own, measured key by key between
// the door's keys so that both see the same load on the machine.
struct RefEcho {
  std::unique_ptr<support::PtyPair> line;
  pid_t pid = -1;
  Watch w;
  int sent = 0;

  explicit RefEcho(const std::string& program) {
    line = OpenPty(true);
    pid = Spawn({program}, line->slave, -1, "");
    line->CloseSlave();
    w.line = line->master;
    w.WaitQuiet(50);
  }
  double Sample() {
    double ms = w.KeyToFirstByte(static_cast<char>('a' + sent++ % 26), 2000);
    w.WaitQuiet(1);
    return ms;
  }
  ~RefEcho() {
    ::kill(pid, SIGTERM);
    rusage ru{};
    Reap(pid, 2000, &ru);
    line->CloseMaster();
  }
};

// The idle cost of a bare wait that wakes ten times a second.
void RefTick(const std::string& refTick, int idleSeconds, double& cpuPercent, double& wakeups) {
  auto line = OpenPty(true);
  pid_t pid = Spawn({refTick}, line->slave, -1, "");
  line->CloseSlave();
  Watch w;
  w.line = line->master;
  w.WaitQuiet(300);
  ProcSample a = SampleProc(pid);
  auto t0 = Clock::now();
  while (MsSince(t0) < idleSeconds * 1000.0) w.Pump(200);
  ProcSample b = SampleProc(pid);
  double ms = MsSince(t0);
  cpuPercent = (b.cpuNs - a.cpuNs) / 1e6 / ms * 100.0;
  wakeups = static_cast<double>(b.voluntary - a.voluntary) / (ms / 1000.0);
  ::kill(pid, SIGTERM);
  rusage ru{};
  Reap(pid, 2000, &ru);
  line->CloseMaster();
}

// The system calls a process makes while work runs, counted by strace
// attached for that time; -1 when strace is not there or cannot attach.
template <typename Work>
double CountSyscalls(pid_t pid, Work work) {
  char path[] = "/tmp/zz-bench-strace-XXXXXX";
  int fd = ::mkstemp(path);
  if (fd < 0) return -1;
  ::close(fd);
  pid_t tracer = ::fork();
  if (tracer == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    const std::string target = std::to_string(pid);
    ::execlp("strace", "strace", "-c", "-q", "-o", path, "-p", target.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::usleep(500 * 1000);  // attached by then
  work();
  ::usleep(100 * 1000);
  ::kill(tracer, SIGINT);
  int status = 0;
  ::waitpid(tracer, &status, 0);
  std::ifstream in(path);
  std::string line;
  double calls = -1;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
    if (f.size() >= 5 && f.back() == "total") calls = std::atof(f[3].c_str());
  }
  ::unlink(path);
  return calls;
}

// A remote visit on a pseudo-terminal line. view: the sysop's terminal is
// the door's controlling terminal and shows its screen; otherwise the door
// has none, as a BBS that runs it in the background starts it. Every figure
// carries the prefix (none for the view, "bbs_" without one, "base_" and
// "base_bbs_" for the program of an earlier build measured in the same run).
// Each case has its references measured beside it: the trivial echo program
// between the door's keys, the bare poll loop after the door's idle time.
int Visit(const std::string& binary, const std::string& refEcho, const std::string& refTick, bool view,
          const std::string& prefix) {
  const int idleSeconds = Env("ZZ_BENCH_IDLE_SECONDS", 10);
  const int samples = Env("ZZ_BENCH_KEYS", 400);
  const int tracedKeys = Env("ZZ_BENCH_TRACED_KEYS", 100);
  auto figure = [&prefix](const char* key, double value, const char* unit) {
    Figure((prefix + key).c_str(), value, unit);
  };
  std::string dir = MakeKeshDir(binary, true);
  // The sysop's terminal here is the door's controlling terminal and its
  // standard error, in a session the door leads: a board's look-alike, which
  // the sysop claims as theirs (an earlier build takes the keyword for one it
  // does not know).
  if (view) {
    std::ofstream node(dir + "node1.dat", std::ios::binary | std::ios::app);
    node << "SYSOPTERMINAL\r\n";
    if (!node) Fail("cannot write " + dir + "node1.dat");
  }
  auto line = OpenPty(false);  // the door sets its line raw itself
  auto sysop = OpenPty(false);
  auto t0 = Clock::now();
  pid_t pid = Spawn({binary, "1", dir}, line->slave, view ? sysop->slave : -1, dir);
  std::fprintf(stderr, "zz_bench_driver: %s runs as process %d (%s)\n", binary.c_str(), static_cast<int>(pid),
               view ? "with the sysop's view" : "without a view");
  line->CloseSlave();
  sysop->CloseSlave();
  Watch w;
  w.line = line->master;
  w.sysop = view ? sysop->master : -1;

  Expect(w, "Shall you enter", 20000, "at the approach");
  double approachMs = MsSince(t0);
  w.WaitQuiet(20);
  if (view && w.sysopOut.empty())
    Fail("nothing reached the sysop's terminal: the figures with the view would be without one");
  w.KeyToFirstByte('Y', 5000);
  Expect(w, "MORE", 5000, "at the welcome");
  w.WaitQuiet(20);
  w.KeyToFirstByte('\r', 5000);
  Expect(w, "What do you wish to do", 5000, "at the menu");
  w.WaitQuiet(300);

  // Idle at the menu: nothing is sent; both terminals are drained.
  ProcSample a = SampleProc(pid);
  auto idle0 = Clock::now();
  while (MsSince(idle0) < idleSeconds * 1000.0) w.Pump(200);
  ProcSample b = SampleProc(pid);
  double idleMs = MsSince(idle0);
  const double idleCpuNs = b.cpuNs - a.cpuNs;
  double cpuPercent = idleMs > 0 ? idleCpuNs / 1e6 / idleMs * 100.0 : 0;
  double wakeups = idleMs > 0 ? static_cast<double>(b.voluntary - a.voluntary) / (idleMs / 1000.0) : 0;

  // Key to echo: S asks the sale question, N declines it (echoed as N) and
  // the menu comes back. Both keys are measured to their first byte back.
  // The trivial echo program answers a key between each two of the door's.
  // After each answer, then() gets its time to the first byte.
  auto askAndDecline = [&w](int quietMs, const std::function<void(double)>& then) {
    double ms = w.KeyToFirstByte('S', 5000);
    Expect(w, "? [", 5000, "at the sale question");
    w.WaitQuiet(quietMs);
    then(ms);
    ms = w.KeyToFirstByte('N', 5000);
    Expect(w, "What do you wish to do", 5000, "back at the menu");
    w.WaitQuiet(quietMs);
    then(ms);
  };
  std::vector<double> door, ref;
  const ProcSample keys0 = SampleProc(pid);
  const auto keysStart = Clock::now();
  double refCpuPerKeyUs = 0, refSyscalls = -1;
  double keysMs = 0;
  ProcSample keys1;
  {
    RefEcho echo(refEcho);
    const ProcSample echo0 = SampleProc(echo.pid);
    for (int i = 0; i < samples / 2; ++i) {
      askAndDecline(1, [&](double ms) {
        door.push_back(ms);
        ::usleep(kThinkMs * 1000);
        ref.push_back(echo.Sample());
        ::usleep(kThinkMs * 1000);
      });
    }
    keys1 = SampleProc(pid);
    keysMs = MsSince(keysStart);
    const ProcSample echo1 = SampleProc(echo.pid);
    refCpuPerKeyUs = (echo1.cpuNs - echo0.cpuNs) / 1e3 / static_cast<double>(ref.size());
    // The echo program's system calls a key, counted as the door's are.
    const double calls = CountSyscalls(echo.pid, [&] {
      for (int i = 0; i < tracedKeys; ++i) echo.Sample();
    });
    if (calls >= 0) refSyscalls = calls / tracedKeys;
  }
  const double keysCpuNs = keys1.cpuNs - keys0.cpuNs;
  const double cpuPerKeyUs = keysCpuNs / 1e3 / static_cast<double>(door.size());
  // Less what the door spends waiting over the same time, as it does idle.
  const double idleShareNs = idleMs > 0 ? idleCpuNs / idleMs * keysMs : 0;
  const double cpuLessIdleUs = (keysCpuNs - idleShareNs) / 1e3 / static_cast<double>(door.size());

  // The same keys again with strace counting the door's system calls.
  const double syscalls = CountSyscalls(pid, [&] {
    for (int i = 0; i < tracedKeys / 2; ++i) askAndDecline(5, [](double) {});
  });

  // The kick ends the visit; the exit handler writes the record back at once
  // (no lock of its own is left to wait out).
  auto kick = Clock::now();
  w.KeyToFirstByte('K', 5000);
  rusage ru{};
  int code = Reap(pid, 10000, &ru, &w);
  double kickToExitMs = MsSince(kick);
  if (code != 0) Fail("the visit ended with exit code " + std::to_string(code));

  if (idleSeconds > 0) {
    double tickCpu = 0, tickWakeups = 0;
    RefTick(refTick, idleSeconds, tickCpu, tickWakeups);
    figure("idle_cpu_percent", cpuPercent, "%");
    figure("idle_wakeups_per_s", wakeups, "/s");
    figure("ref_tick_cpu_percent", tickCpu, "%");
    figure("ref_tick_wakeups_per_s", tickWakeups, "/s");
    figure("idle_involuntary_per_s", static_cast<double>(b.involuntary - a.involuntary) / (idleMs / 1000.0), "/s");
  }
  figure("echo_p50_ms", Percentile(door, 50), "ms");
  figure("echo_p99_ms", Percentile(door, 99), "ms");
  figure("echo_max_ms", Percentile(door, 100), "ms");
  figure("ref_echo_p50_ms", Percentile(ref, 50), "ms");
  figure("ref_echo_p99_ms", Percentile(ref, 99), "ms");
  figure("ref_echo_max_ms", Percentile(ref, 100), "ms");
  figure("echo_p99_ratio", Percentile(door, 99) / Percentile(ref, 99), "x");
  figure("cpu_per_key_us", cpuPerKeyUs, "us");
  figure("cpu_per_key_less_idle_us", cpuLessIdleUs, "us");
  figure("ref_echo_cpu_per_key_us", refCpuPerKeyUs, "us");
  if (syscalls >= 0) figure("syscalls_per_key", syscalls / tracedKeys, "calls");
  if (refSyscalls >= 0) figure("ref_echo_syscalls_per_key", refSyscalls, "calls");
  figure("peak_rss_mib", static_cast<double>(ru.ru_maxrss) / 1024.0, "MiB");
  figure("start_to_approach_remote_ms", approachMs, "ms");
  figure("kick_to_exit_ms", kickToExitMs, "ms");
  line->CloseMaster();
  sysop->CloseMaster();
  std::filesystem::remove_all(dir);
  return 0;
}

// ---------------------------------------------------------------- start

// Types the keys on fd, each once the program has been quiet for 30 ms, and
// waits for the program to end.
void TypeAndReap(Watch& w, int fd, const std::string& keys, pid_t pid) {
  for (char k : keys) {
    w.WaitQuiet(30);
    if (::write(fd, &k, 1) != 1) break;
  }
  rusage ru{};
  Reap(pid, 10000, &ru, &w);
}

// Runs the program on a terminal of its own and returns the milliseconds from
// the start to the marker on the terminal; the bytes up to it in *shown.
double TimeToMarker(const std::vector<std::string>& argv, const std::string& cwd, std::string_view marker,
                    std::string* shown, const std::string& endKeys, bool raw) {
  auto tty = OpenPty(raw);
  auto t0 = Clock::now();
  pid_t pid = Spawn(argv, tty->slave, tty->slave, cwd);
  tty->CloseSlave();
  Watch w;
  w.line = tty->master;
  Expect(w, marker, 10000, "on the local screen");
  double ms = MsSince(t0);
  if (shown) *shown = w.lineOut.substr(0, w.mark);
  TypeAndReap(w, tty->master, endKeys, pid);
  tty->CloseMaster();
  return ms;
}

// A remote session as a BBS starts it (the caller's pseudo-terminal on
// standard input and output, no terminal of the door's own): milliseconds
// from the start to the first text of the shop on the caller's side. When
// answer is set the caller's terminal answers the position request as
// terminals that are not RIP do; otherwise it answers nothing.
double TimeToFirstScreenRemote(const std::string& binary, const std::string& dir, bool answer) {
  auto line = OpenPty(false);
  auto t0 = Clock::now();
  pid_t pid = Spawn({binary, "1", dir}, line->slave, -1, dir);
  line->CloseSlave();
  Watch w;
  w.line = line->master;
  if (answer) {
    Expect(w, "\x1b[6n", 10000, "for the position request");
    const std::string report = "\x1b[25;80R";
    if (::write(line->master, report.data(), report.size()) != static_cast<ssize_t>(report.size()))
      Fail("write to the line");
  }
  Expect(w, "After following", 10000, "at the first screen");
  const double ms = MsSince(t0);
  Expect(w, "Shall you enter", 10000, "at the approach");
  // Turning back at the door ("N", then a key at the pause) ends the visit.
  TypeAndReap(w, line->master, "N\r", pid);
  line->CloseMaster();
  return ms;
}

int Start(const std::string& binary, const std::string& refPrint) {
  const int runs = Env("ZZ_BENCH_START_RUNS", 9);
  std::string dir = MakeKeshDir(binary, false);
  const std::string marker = "After following";
  std::vector<double> door, ref;
  std::string shown;
  for (int i = 0; i < runs; ++i) {
    // Turning back at the door ("N", then a key at the pause) ends the visit.
    door.push_back(TimeToMarker({binary, "1", dir}, dir, marker, i == 0 ? &shown : nullptr, "N\r", false));
  }
  std::string bytesFile = dir + "shown.bin";
  WriteFile(bytesFile, shown);
  for (int i = 0; i < runs; ++i) ref.push_back(TimeToMarker({refPrint, bytesFile}, dir, marker, nullptr, "\r", true));
  Figure("start_local_ms", Percentile(door, 50), "ms");
  Figure("ref_start_ms", Percentile(ref, 50), "ms");
  Figure("start_local_less_ref_ms", Percentile(door, 50) - Percentile(ref, 50), "ms");
  Figure("start_bytes", static_cast<double>(shown.size()), "bytes");
  std::filesystem::remove_all(dir);

  dir = MakeKeshDir(binary, true);
  std::vector<double> answering, silent;
  for (int i = 0; i < runs; ++i) answering.push_back(TimeToFirstScreenRemote(binary, dir, true));
  const int silentRuns = Env("ZZ_BENCH_SILENT_START_RUNS", 5);
  for (int i = 0; i < silentRuns; ++i) silent.push_back(TimeToFirstScreenRemote(binary, dir, false));
  Figure("start_remote_answering_ms", Percentile(answering, 50), "ms");
  Figure("start_remote_silent_ms", Percentile(silent, 50), "ms");
  std::filesystem::remove_all(dir);
  return 0;
}

// ---------------------------------------------------------------- flood

double ReadCpuMs(const std::string& bytes, bool decode);

// A DOOR32.SYS caller on a stream socket (fd 3 of the door) sends a flood of
// telnet NOPs and then a key at the menu: how long after the key's arrival
// the door acts on it, and the door's CPU during the flood against a bare
// loop that reads the same bytes from the same kind of socket.
int Flood(const std::string& binary) {
  const std::size_t floodBytes = static_cast<std::size_t>(Env("ZZ_BENCH_FLOOD_KIB", 4096)) * 1024;
  std::string dir = MakeKeshDir(binary, true);
  // The board hands the caller over as DOOR32.SYS with the socket as fd 3.
  WriteFile(dir + "node1.dat", "; bench node\r\nBBSTYPE DOOR32\r\nBBSDROP " + dir + "drop\r\nSTATUS ON\r\n");
  WriteFile(dir + "drop/DOOR32.SYS",
            "2\r\n3\r\n38400\r\nBench BBS\r\n1\r\nBench Caller\r\nBench\r\n100\r\n120\r\n1\r\n1\r\n");
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) Fail("socketpair");
  int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  pid_t pid = Spawn({binary, "1", dir}, null, -1, dir, sv[1]);
  ::close(sv[1]);
  Watch w;
  w.line = sv[0];
  Expect(w, "\x1b[6n", 20000, "for the position request");
  const std::string report = "\x1b[25;80R";
  if (::write(sv[0], report.data(), report.size()) < 0) Fail("write to the socket");
  Expect(w, "Shall you enter", 20000, "at the approach");
  w.WaitQuiet(20);
  if (::write(sv[0], "y", 1) != 1) Fail("write to the socket");
  Expect(w, "MORE", 5000, "at the welcome");
  w.WaitQuiet(20);
  if (::write(sv[0], "\r", 1) != 1) Fail("write to the socket");
  Expect(w, "What do you wish to do", 5000, "at the menu");
  w.WaitQuiet(300);

  std::string flood;
  flood.reserve(floodBytes + 1);
  while (flood.size() + 2 <= floodBytes) flood += "\xff\xf1";  // IAC NOP
  // The flood goes out non-blocking between reads of what the door sends.
  const int flags = ::fcntl(sv[0], F_GETFL);
  ::fcntl(sv[0], F_SETFL, flags | O_NONBLOCK);
  const ProcSample a = SampleProc(pid);
  std::size_t at = 0;
  while (at < flood.size()) {
    const ssize_t n = ::send(sv[0], flood.data() + at, flood.size() - at, MSG_NOSIGNAL);
    if (n > 0) at += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EAGAIN) Fail("send to the socket");
    else {
      pollfd p{sv[0], POLLOUT, 0};
      ::poll(&p, 1, 100);
    }
  }
  // The key arrives once the door has taken all but what the socket holds.
  while (::send(sv[0], "b", 1, MSG_NOSIGNAL) != 1) {
    pollfd p{sv[0], POLLOUT, 0};
    ::poll(&p, 1, 100);
  }
  const auto keySent = Clock::now();
  // The door sends nothing for the flood: the first byte after it is the
  // answer to the key.
  const std::size_t before = w.lineOut.size();
  while (w.lineOut.size() == before) {
    if (MsSince(keySent) > 60000) Fail("no answer to the key behind the flood");
    w.Pump(100);
  }
  const double keyMs = MsSince(keySent);
  const ProcSample b = SampleProc(pid);
  ::fcntl(sv[0], F_SETFL, flags);
  ::close(sv[0]);  // the caller hangs up
  rusage ru{};
  Reap(pid, 20000, &ru);

  const double readMs = ReadCpuMs(flood, false);
  const double decodeMs = ReadCpuMs(flood, true);
  Figure("flood_key_ms", keyMs, "ms");
  Figure("flood_cpu_ms", (b.cpuNs - a.cpuNs) / 1e6, "ms");
  Figure("flood_ref_read_cpu_ms", readMs, "ms");
  Figure("flood_ref_read_decode_cpu_ms", decodeMs, "ms");
  std::filesystem::remove_all(dir);
  return 0;
}

// The CPU of a process that only reads the bytes from a socket in 4 KiB
// reads, and, with decode, takes them through the door's telnet decoder as
// it reads them (what reading them costs the door at the least).
double ReadCpuMs(const std::string& bytes, bool decode) {
  int rv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, rv) != 0) Fail("socketpair");
  pid_t reader = ::fork();
  if (reader == 0) {
    ::close(rv[0]);
    std::uint8_t buf[4096];
    TelnetState state;
    std::string data, replies;
    for (;;) {
      const ssize_t n = ::read(rv[1], buf, sizeof buf);
      if (n <= 0) break;
      if (decode) {
        data.clear();
        replies.clear();
        TelnetDecode(state, buf, static_cast<std::size_t>(n), data, replies);
      }
    }
    ::_exit(0);
  }
  ::close(rv[1]);
  const ProcSample ra = SampleProc(reader);
  for (std::size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = ::send(rv[0], bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) Fail("send to the reader");
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(rv[0], SHUT_WR);
  // Sampled once the reader has taken the last byte (it ends at the end of
  // the stream) and before it is reaped.
  for (int i = 0; i < 5000; ++i) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(reader), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == reader)
      break;
    ::usleep(1000);
  }
  const ProcSample rb = SampleProc(reader);
  ::close(rv[0]);
  rusage ru{};
  Reap(reader, 5000, &ru);
  return (rb.cpuNs - ra.cpuNs) / 1e6;
}

int Banner(const std::string& binary) {
  auto tty = OpenPty(false);
  auto t0 = Clock::now();
  pid_t pid = Spawn({binary}, tty->slave, tty->slave, "");
  tty->CloseSlave();
  Watch w;
  w.line = tty->master;
  rusage ru{};
  int code = Reap(pid, 10000, &ru, &w);
  Figure("banner_ms", MsSince(t0), "ms");
  tty->CloseMaster();
  return code == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  std::string mode = argc > 1 ? argv[1] : "";
  // The programs run in a directory of their own: their paths must be whole.
  std::vector<std::string> programs;
  for (int i = 2; i < argc; ++i) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::canonical(argv[i], ec);
    if (ec) Fail(std::string("no such program: ") + argv[i]);
    programs.push_back(p.string());
  }
  if (mode == "visit" && (programs.size() == 3 || programs.size() == 4)) {
    // With an earlier build, its visits come between this one's, so that
    // both see the same machine.
    const bool baseline = programs.size() == 4;
    if (Visit(programs[0], programs[1], programs[2], true, "") != 0) return 1;
    if (baseline && Visit(programs[3], programs[1], programs[2], true, "base_") != 0) return 1;
    if (Visit(programs[0], programs[1], programs[2], false, "bbs_") != 0) return 1;
    return baseline ? Visit(programs[3], programs[1], programs[2], false, "base_bbs_") : 0;
  }
  if (mode == "start" && programs.size() == 2) return Start(programs[0], programs[1]);
  if (mode == "banner" && programs.size() == 1) return Banner(programs[0]);
  if (mode == "flood" && programs.size() == 1) return Flood(programs[0]);
  std::fprintf(stderr,
               "usage: %s visit ZEZERAD ref_echo ref_tick [EARLIER-ZEZERAD]\n"
               "       %s start ZEZERAD ref_print\n"
               "       %s banner ZEZERAD\n"
               "       %s flood ZEZERAD\n",
               argv[0], argv[0], argv[0], argv[0]);
  return 2;
}

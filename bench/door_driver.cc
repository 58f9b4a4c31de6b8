// The whole-process measurements: the real ZEZERAD binary driven over
// pseudo-terminals the way a BBS and a caller drive it, against trivial
// reference programs measured in the same run.
//
//   zz_bench_driver visit  ZEZERAD ref_echo ref_tick
//                                              idle CPU and wakeups at the
//                                              menu, key-to-echo latency,
//                                              peak memory, the fixed waits
//   zz_bench_driver start  ZEZERAD ref_print  start to the first byte of the
//                                              shop on a local session
//   zz_bench_driver banner ZEZERAD            the banner's prescribed second
//
// Each figure is printed as one line "figure <key> <value> <unit>" so that
// scripts/bench.sh can build its table from them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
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
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tests/support/programs.h"
#include "tests/support/pty_pair.h"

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
pid_t Spawn(const std::vector<std::string>& argv, int line, int ctty, const std::string& cwd) {
  pid_t pid = ::fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    ::setsid();
    if (ctty >= 0) ::ioctl(ctty, TIOCSCTTY, 0);
    int err = ctty >= 0 ? ctty : ::open("/dev/null", O_WRONLY);
    ::dup2(line, 0);
    ::dup2(line, 1);
    ::dup2(err, 2);
    for (int fd = 3; fd < 256; ++fd) ::close(fd);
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

struct ProcSample {
  double cpuNs = 0;            // time on a CPU (schedstat: nanoseconds)
  long long voluntary = 0;     // voluntary context switches: the wakeups
  long long involuntary = 0;
};

ProcSample SampleProc(pid_t pid) {
  ProcSample s;
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  if (!(sched >> s.cpuNs)) {
    // Without schedstat: utime + stime in clock ticks.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream rest(all.substr(all.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::atoll(field.c_str());
      if (i == 15) stime = std::atoll(field.c_str());
    }
    s.cpuNs = static_cast<double>(utime + stime) * 1e9 / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) s.voluntary = std::atoll(line.c_str() + 24);
    if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) s.involuntary = std::atoll(line.c_str() + 27);
  }
  return s;
}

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

int Visit(const std::string& binary, const std::string& refEcho, const std::string& refTick) {
  const int idleSeconds = Env("ZZ_BENCH_IDLE_SECONDS", 10);
  const int samples = Env("ZZ_BENCH_KEYS", 400);
  std::string dir = MakeKeshDir(binary, true);
  auto line = OpenPty(false);  // the door sets its line raw itself
  auto sysop = OpenPty(false);
  auto t0 = Clock::now();
  pid_t pid = Spawn({binary, "1", dir}, line->slave, sysop->slave, dir);
  std::fprintf(stderr, "zz_bench_driver: the door runs as process %d\n", static_cast<int>(pid));
  line->CloseSlave();
  sysop->CloseSlave();
  Watch w;
  w.line = line->master;
  w.sysop = sysop->master;

  Expect(w, "Shall you enter", 20000, "at the approach");
  double approachMs = MsSince(t0);
  w.WaitQuiet(20);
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
  double cpuPercent = (b.cpuNs - a.cpuNs) / 1e6 / idleMs * 100.0;
  double wakeups = static_cast<double>(b.voluntary - a.voluntary) / (idleMs / 1000.0);

  // Key to echo: S asks the sale question, N declines it (echoed as N) and
  // the menu comes back. Both keys are measured to their first byte back.
  // The trivial echo program answers a key between each two of the door's.
  std::vector<double> door, ref;
  {
    RefEcho echo(refEcho);
    for (int i = 0; i < samples / 2; ++i) {
      door.push_back(w.KeyToFirstByte('S', 5000));
      Expect(w, "? [", 5000, "at the sale question");
      w.WaitQuiet(1);
      ::usleep(kThinkMs * 1000);
      ref.push_back(echo.Sample());
      ::usleep(kThinkMs * 1000);
      door.push_back(w.KeyToFirstByte('N', 5000));
      Expect(w, "What do you wish to do", 5000, "back at the menu");
      w.WaitQuiet(1);
      ::usleep(kThinkMs * 1000);
      ref.push_back(echo.Sample());
      ::usleep(kThinkMs * 1000);
    }
  }

  // The kick ends the visit; the exit handler's relock waits its full stale
  // period before the record is written back.
  auto kick = Clock::now();
  w.KeyToFirstByte('K', 5000);
  rusage ru{};
  int code = Reap(pid, 10000, &ru, &w);
  double kickToExitMs = MsSince(kick);
  if (code != 0) Fail("the visit ended with exit code " + std::to_string(code));

  double tickCpu = 0, tickWakeups = 0;
  RefTick(refTick, idleSeconds, tickCpu, tickWakeups);

  Figure("idle_cpu_percent", cpuPercent, "%");
  Figure("idle_wakeups_per_s", wakeups, "/s");
  Figure("ref_tick_cpu_percent", tickCpu, "%");
  Figure("ref_tick_wakeups_per_s", tickWakeups, "/s");
  Figure("idle_involuntary_per_s", static_cast<double>(b.involuntary - a.involuntary) / (idleMs / 1000.0), "/s");
  Figure("echo_p50_ms", Percentile(door, 50), "ms");
  Figure("echo_p99_ms", Percentile(door, 99), "ms");
  Figure("ref_echo_p50_ms", Percentile(ref, 50), "ms");
  Figure("ref_echo_p99_ms", Percentile(ref, 99), "ms");
  Figure("echo_p99_ratio", Percentile(door, 99) / Percentile(ref, 99), "x");
  Figure("peak_rss_mib", static_cast<double>(ru.ru_maxrss) / 1024.0, "MiB");
  Figure("start_to_approach_remote_ms", approachMs, "ms");
  Figure("kick_to_exit_ms", kickToExitMs, "ms");
  line->CloseMaster();
  sysop->CloseMaster();
  std::filesystem::remove_all(dir);
  return 0;
}

// ---------------------------------------------------------------- start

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
  for (char k : endKeys) {
    w.WaitQuiet(30);
    if (::write(tty->master, &k, 1) != 1) break;
  }
  rusage ru{};
  Reap(pid, 10000, &ru, &w);
  tty->CloseMaster();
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
  return 0;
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
  if (mode == "visit" && programs.size() == 3) return Visit(programs[0], programs[1], programs[2]);
  if (mode == "start" && programs.size() == 2) return Start(programs[0], programs[1]);
  if (mode == "banner" && programs.size() == 1) return Banner(programs[0]);
  std::fprintf(stderr,
               "usage: %s visit ZEZERAD ref_echo ref_tick\n"
               "       %s start ZEZERAD ref_print\n"
               "       %s banner ZEZERAD\n",
               argv[0], argv[0], argv[0]);
  return 2;
}

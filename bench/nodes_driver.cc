// SPDX-License-Identifier: MIT
// Many nodes of one KESH directory at once, with the real ZEZERAD binary:
// each caller on a pseudo-terminal of its own (the node's DEVICE1), the
// KESH directory made by the sample generator with a player for every node.
//
//   zz_bench_nodes scale ZEZERAD make_sample_kesh N...
//       For each N (and one node alone, for reference): N nodes started in
//       the same moment; the time to every first screen; each caller buys
//       an animal; the idle CPU and wakeups of all N together at the menu;
//       then all hang up at once: the time until every record is written
//       (checked byte for byte) and every process is gone, and whether a
//       lock is left.
//   zz_bench_nodes writeback ZEZERAD make_sample_kesh
//       One node at the menu after a purchase, ended by the caller hanging
//       up, by SIGHUP and by SIGTERM: the time from the end to the record
//       written and the lock gone.
//
// With ZZ_BENCH_NODE_ANSWER=1 every caller's terminal answers the position
// request as a terminal that is not RIP does, which ends the RIP query's
// wait; otherwise the callers answer nothing.
// Each figure is the median of ZZ_BENCH_NODE_RUNS runs (default 3), printed
// as "figure <key> <value> <unit>"; the runs themselves go to standard error.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "hostfiles/player_record.h"
#include "proc_sample.h"
#include "tests/support/pty_pair.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

std::string gScratch;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "zz_bench_nodes: %s\n", what.c_str());
  if (!gScratch.empty()) {
    std::error_code ec;
    fs::remove_all(gScratch, ec);
  }
  std::exit(1);
}

void Figure(const std::string& key, double value, const char* unit) {
  std::printf("figure %s %.4f %s\n", key.c_str(), value, unit);
  std::fflush(stdout);
}

int Env(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs a program to its end with its output thrown away; its exit status.
int RunQuietly(const std::vector<std::string>& argv) {
  pid_t pid = ::fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// The sample's own players come first; the nodes' callers are those after
// them, unarmed with 5000 gold each.
constexpr int kFirstCaller = 4;

// Record k of the file as a purchase of the Angry Hampster (200 gold, 5
// strength) leaves it.
std::string Bought(const std::string& file, int k) {
  PlayerRecord r;
  const std::size_t at = static_cast<std::size_t>(k) * kPlayerRecordSize;
  std::memcpy(r.bytes.data(), file.data() + at, kPlayerRecordSize);
  SetGold(r, Gold(r) - 200);
  SetWeaponName(r, "Angry Hampster");
  SetWeaponNumber(r, 1);
  SetStrength(r, static_cast<std::int16_t>(Strength(r) + 5));
  std::string out = file;
  out.replace(at, kPlayerRecordSize, reinterpret_cast<const char*>(r.bytes.data()), kPlayerRecordSize);
  return out;
}

// One step of a caller's script: the keys, then the text awaited.
struct Step {
  const char* keys;
  const char* await;
};
const std::vector<Step> kScript = {{"", "Shall you enter"},          {"y", "to yourself."},
                                   {"", "MORE"},                     {" ", "What do you wish to do"},
                                   {"b", "What do you wish to buy"}, {"a", "Angry Hampster?"},
                                   {"y", "so happy with your new"},  {"", "MORE"},
                                   {" ", "What do you wish to do"}};

bool gAnswer = false;

struct Node {
  int number = 0;
  std::unique_ptr<support::PtyPair> line;
  int master = -1;  // the caller's end while the caller is there
  pid_t pid = -1;
  std::string seen;      // everything the caller received
  std::size_t mark = 0;  // in the visible text: where the next search starts
  std::size_t step = 0;
  double firstScreenMs = -1;
  double startedMs = 0;  // its start, after the first node's
  bool answered = false;  // the position request answered
  bool gone = false;
};

// The caller's line: a pseudo-terminal whose slave the door opens as its
// serial device. The slave stays open here until the hang-up, so that the
// caller's end never reads as gone before the door has the line.
void OpenLine(Node& n) {
  n.line = std::make_unique<support::PtyPair>(support::PtyPair::Options{.nonBlockingMaster = true});
  if (!n.line->Open()) Fail("openpty");
  n.master = n.line->master;
}

void HangUp(Node& n) {
  if (!n.line) return;
  n.line->CloseSlave();
  n.line->CloseMaster();
  n.master = -1;
}

// Reads what every node's line has; advances each caller's script.
void Pump(std::vector<Node>& nodes, int timeoutMs, Clock::time_point t0) {
  std::vector<pollfd> fds;
  std::vector<Node*> of;
  for (Node& n : nodes)
    if (n.master >= 0) {
      fds.push_back(pollfd{n.master, POLLIN, 0});
      of.push_back(&n);
    }
  if (fds.empty() || ::poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
  char buf[8192];
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    Node& n = *of[i];
    ssize_t r = ::read(n.master, buf, sizeof buf);
    if (r <= 0) continue;
    n.seen.append(buf, static_cast<std::size_t>(r));
    // A terminal that is not RIP answers the position request behind the
    // RIP query (ZZ_BENCH_NODE_ANSWER=1); the sample callers otherwise
    // answer nothing, so the first screen holds the RIP query's whole wait.
    if (gAnswer && !n.answered && n.seen.find("\x1b[6n") != std::string::npos) {
      const std::string report = "\x1b[25;80R";
      if (::write(n.master, report.data(), report.size()) < 0) Fail("write to a line");
      n.answered = true;
    }
    const std::string text = support::Visible(n.seen);
    while (n.step < kScript.size()) {
      std::size_t at = text.find(kScript[n.step].await, n.mark);
      if (at == std::string::npos) break;
      n.mark = at + std::strlen(kScript[n.step].await);
      if (n.step == 0) n.firstScreenMs = MsSince(t0);
      ++n.step;
      if (n.step < kScript.size()) {
        const char* keys = kScript[n.step].keys;
        if (*keys && ::write(n.master, keys, std::strlen(keys)) < 0) Fail("write to a line");
      }
    }
  }
}

struct Run {
  double firstScreenMax = 0, firstScreenMedian = 0;
  double ownStartMax = 0;  // the longest from a node's own start to its first screen
  double lastStart = 0;    // when the last node was started
  double idleCpuPercent = 0, idleWakeups = 0;
  double recordsMs = -1, goneMs = 0;
  bool recordsRight = false, lockLeft = false;
};

Run Nodes(const std::string& binary, const std::string& generator, int count, int idleSeconds) {
  char pattern[] = "/tmp/zz-bench-nodes-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) Fail("mkdtemp");
  const std::string dir = pattern, kesh = dir + "/kesh/";
  gScratch = dir;
  std::vector<Node> nodes(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Node& n = nodes[static_cast<std::size_t>(i)];
    n.number = i + 1;
    OpenLine(n);
    const std::string nodeDir = dir + "/node" + std::to_string(n.number);
    fs::create_directories(nodeDir);
    if (RunQuietly({generator, "--force", "--players", std::to_string(kFirstCaller + count), "--node",
                    std::to_string(n.number), "--player", std::to_string(kFirstCaller + i), "--remote",
                    nodeDir + "/bbs", "--device", n.line->name, kesh}) != 0)
      Fail("the sample generator failed");
  }
  const std::string before = ReadWhole(kesh + "player.dat");
  std::string expected = before;
  for (int i = 0; i < count; ++i) expected = Bought(expected, kFirstCaller + i);

  // Started together.
  const auto t0 = Clock::now();
  for (Node& n : nodes) {
    n.startedMs = MsSince(t0);
    n.pid = ::fork();
    if (n.pid < 0) Fail("fork");
    if (n.pid == 0) {
      ::setsid();
      const std::string nodeDir = dir + "/node" + std::to_string(n.number);
      int null = ::open("/dev/null", O_RDWR);
      int log = ::open((nodeDir + "/door-output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(log >= 0 ? log : null, 2);
      if (::chdir(nodeDir.c_str()) != 0) ::_exit(126);
      const std::string number = std::to_string(n.number);
      const char* args[] = {binary.c_str(), number.c_str(), kesh.c_str(), nullptr};
      ::execv(args[0], const_cast<char* const*>(args));
      ::_exit(127);
    }
  }
  auto allAt = [&](std::size_t step) {
    return std::all_of(nodes.begin(), nodes.end(), [&](const Node& n) { return n.step >= step; });
  };
  while (!allAt(kScript.size())) {
    if (MsSince(t0) > 120000) {
      int stuck = 0;
      for (const Node& n : nodes) stuck += n.step < kScript.size();
      Fail(std::to_string(stuck) + " of " + std::to_string(count) + " nodes never got through their purchase");
    }
    Pump(nodes, 50, t0);
  }
  Run run;
  std::vector<double> first;
  for (const Node& n : nodes) first.push_back(n.firstScreenMs);
  run.firstScreenMax = *std::max_element(first.begin(), first.end());
  run.firstScreenMedian = Median(first);
  for (const Node& n : nodes) run.ownStartMax = std::max(run.ownStartMax, n.firstScreenMs - n.startedMs);
  run.lastStart = nodes.back().startedMs;

  // Idle at the menu, every node together; the lines are only drained.
  const auto settle = Clock::now();
  while (MsSince(settle) < 1000) Pump(nodes, 100, t0);
  std::vector<ProcSample> a;
  for (const Node& n : nodes) a.push_back(SampleProc(n.pid));
  const auto idle0 = Clock::now();
  while (MsSince(idle0) < idleSeconds * 1000.0) Pump(nodes, 500, t0);
  const double idleMs = MsSince(idle0);
  double cpuNs = 0, wakeups = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    ProcSample b = SampleProc(nodes[i].pid);
    cpuNs += b.cpuNs - a[i].cpuNs;
    wakeups += static_cast<double>(b.voluntary - a[i].voluntary);
  }
  run.idleCpuPercent = cpuNs / 1e6 / idleMs * 100.0;
  run.idleWakeups = wakeups / (idleMs / 1000.0);

  // All hang up at the same moment.
  const auto hangup = Clock::now();
  for (Node& n : nodes) HangUp(n);
  std::size_t left = nodes.size();
  while (left > 0 || run.recordsMs < 0) {
    if (MsSince(hangup) > 30000) Fail(std::to_string(left) + " nodes still running 30 s after the hang-up");
    if (run.recordsMs < 0 && ReadWhole(kesh + "player.dat") == expected) run.recordsMs = MsSince(hangup);
    int status = 0;
    pid_t pid;
    while (left > 0 && (pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
      for (Node& n : nodes)
        if (n.pid == pid && !n.gone) {
          n.gone = true;
          --left;
          if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::fprintf(stderr, "zz_bench_nodes: node %d ended with status %d\n", n.number, status);
        }
      if (left == 0) run.goneMs = MsSince(hangup);
    }
    if (left == 0 && run.recordsMs < 0) break;  // gone, and the records are not right
    ::usleep(1000);
  }
  run.recordsRight = ReadWhole(kesh + "player.dat") == expected;
  run.lockLeft = fs::exists(kesh + "player.daX");
  std::error_code ec;
  fs::remove_all(dir, ec);
  gScratch.clear();
  return run;
}

int Scale(const std::string& binary, const std::string& generator, const std::vector<int>& counts) {
  const int runs = Env("ZZ_BENCH_NODE_RUNS", 3);
  gAnswer = Env("ZZ_BENCH_NODE_ANSWER", 0) != 0;
  std::fprintf(stderr, "zz_bench_nodes: the callers' terminals %s\n",
               gAnswer ? "answer the position request" : "answer nothing (the first screen holds the RIP wait)");
  const int idleSeconds = Env("ZZ_BENCH_NODE_IDLE_SECONDS", 10);
  std::vector<int> all = {1};
  all.insert(all.end(), counts.begin(), counts.end());
  double aloneFirst = 0;
  for (int count : all) {
    std::vector<double> firstMax, firstMedian, ownStart, lastStart, cpu, wake, records, gone;
    int wrong = 0, locks = 0;
    for (int r = 0; r < runs; ++r) {
      Run run = Nodes(binary, generator, count, idleSeconds);
      std::fprintf(stderr,
                   "zz_bench_nodes: %d nodes, run %d: all started within %.0f ms; first screens %.0f ms (median %.0f; "
                   "%.0f ms at most from a node's own start), idle %.3f %% of a core, "
                   "%.1f wakeups/s, records %.1f ms, all gone %.1f ms after the hang-up%s%s\n",
                   count, r + 1, run.lastStart, run.firstScreenMax, run.firstScreenMedian, run.ownStartMax,
                   run.idleCpuPercent, run.idleWakeups,
                   run.recordsMs, run.goneMs, run.recordsRight ? "" : ", RECORDS WRONG",
                   run.lockLeft ? ", LOCK LEFT" : "");
      firstMax.push_back(run.firstScreenMax);
      firstMedian.push_back(run.firstScreenMedian);
      ownStart.push_back(run.ownStartMax);
      lastStart.push_back(run.lastStart);
      cpu.push_back(run.idleCpuPercent);
      wake.push_back(run.idleWakeups);
      records.push_back(run.recordsMs);
      gone.push_back(run.goneMs);
      wrong += !run.recordsRight;
      locks += run.lockLeft;
    }
    const std::string k = "nodes" + std::to_string(count) + "_";
    if (count == 1) aloneFirst = Median(firstMax);
    Figure(k + "first_screen_max_ms", Median(firstMax), "ms");
    Figure(k + "first_screen_median_ms", Median(firstMedian), "ms");
    Figure(k + "first_screen_more_than_alone_ms", Median(firstMax) - aloneFirst, "ms");
    Figure(k + "first_screen_from_own_start_max_ms", Median(ownStart), "ms");
    Figure(k + "all_started_within_ms", Median(lastStart), "ms");
    Figure(k + "idle_cpu_percent", Median(cpu), "%");
    Figure(k + "idle_wakeups_per_s", Median(wake), "/s");
    Figure(k + "hangup_to_records_ms", Median(records), "ms");
    Figure(k + "hangup_to_all_gone_ms", Median(gone), "ms");
    Figure(k + "runs_with_wrong_records", wrong, "runs");
    Figure(k + "runs_with_lock_left", locks, "runs");
  }
  return 0;
}

// One node at the menu after its purchase, ended three ways.
int Writeback(const std::string& binary, const std::string& generator) {
  const int runs = std::max(Env("ZZ_BENCH_NODE_RUNS", 3), 5);
  struct End {
    const char* key;
    int signal;  // 0: the caller hangs up
  };
  for (const End& end : {End{"hangup", 0}, End{"sighup", SIGHUP}, End{"sigterm", SIGTERM}}) {
    std::vector<double> written;
    for (int r = 0; r < runs; ++r) {
      char pattern[] = "/tmp/zz-bench-writeback-XXXXXX";
      if (::mkdtemp(pattern) == nullptr) Fail("mkdtemp");
      const std::string dir = pattern, kesh = dir + "/kesh/";
      gScratch = dir;
      std::vector<Node> nodes(1);
      Node& n = nodes[0];
      n.number = 1;
      OpenLine(n);
      if (RunQuietly({generator, "--players", std::to_string(kFirstCaller + 1), "--player", std::to_string(kFirstCaller), "--remote", dir + "/bbs", "--device", n.line->name,
                      kesh}) != 0)
        Fail("the sample generator failed");
      const std::string before = ReadWhole(kesh + "player.dat");
      const std::string expected = Bought(before, kFirstCaller);
      const auto t0 = Clock::now();
      n.pid = ::fork();
      if (n.pid == 0) {
        ::setsid();
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        const char* args[] = {binary.c_str(), "1", kesh.c_str(), nullptr};
        ::execv(args[0], const_cast<char* const*>(args));
        ::_exit(127);
      }
      while (n.step < kScript.size()) {
        if (MsSince(t0) > 30000)
          Fail("the visit never got through its purchase (step " + std::to_string(n.step) + "); the line: " + n.seen);
        Pump(nodes, 50, t0);
      }
      const auto settle = Clock::now();
      while (MsSince(settle) < 300) Pump(nodes, 50, t0);
      const auto ended = Clock::now();
      if (end.signal != 0) {
        ::kill(n.pid, end.signal);
      } else {
        HangUp(n);
      }
      double ms = -1;
      while (ms < 0) {
        if (ReadWhole(kesh + "player.dat") == expected && !fs::exists(kesh + "player.daX")) ms = MsSince(ended);
        if (MsSince(ended) > 10000) Fail(std::string("the record was not written after ") + end.key);
        ::usleep(200);
      }
      written.push_back(ms);
      int status = 0;
      ::waitpid(n.pid, &status, 0);
      HangUp(n);
      std::error_code ec;
      fs::remove_all(dir, ec);
      gScratch.clear();
    }
    std::fprintf(stderr, "zz_bench_nodes: %s to the record written:", end.key);
    for (double w : written) std::fprintf(stderr, " %.2f", w);
    std::fprintf(stderr, " ms\n");
    Figure(std::string("writeback_after_") + end.key + "_ms", Median(written), "ms");
    Figure(std::string("writeback_after_") + end.key + "_max_ms", *std::max_element(written.begin(), written.end()),
           "ms");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  // Two descriptors a node, and a few more.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  const std::string mode = argc > 1 ? argv[1] : "";
  auto program = [&](int i) {
    std::error_code ec;
    fs::path p = fs::canonical(argv[i], ec);
    if (ec) Fail(std::string("no such program: ") + argv[i]);
    return p.string();
  };
  if (mode == "scale" && argc >= 5) {
    std::vector<int> counts;
    for (int i = 4; i < argc; ++i) {
      int n = std::atoi(argv[i]);
      if (n < 1 || n > 999) Fail(std::string("not a number of nodes (1 to 999): ") + argv[i]);
      counts.push_back(n);
    }
    return Scale(program(2), program(3), counts);
  }
  if (mode == "writeback" && argc == 4) return Writeback(program(2), program(3));
  std::fprintf(stderr,
               "usage: %s scale ZEZERAD make_sample_kesh N...\n"
               "       %s writeback ZEZERAD make_sample_kesh\n",
               argv[0], argv[0]);
  return 2;
}

// SPDX-License-Identifier: MIT
// What a running process has cost so far, from /proc: its time on a CPU and
// its context switches (the voluntary ones are its wakeups).
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

struct ProcSample {
  double cpuNs = 0;            // time on a CPU (schedstat: nanoseconds)
  long long voluntary = 0;     // voluntary context switches: the wakeups
  long long involuntary = 0;
};

inline ProcSample SampleProc(pid_t pid) {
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

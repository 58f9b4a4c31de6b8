// SPDX-License-Identifier: MIT
// Start-ups that cannot go on, with the real program started as a board
// starts it when no sysop watches: in a session of its own, without a
// terminal, standard input from /dev/null (or the caller's line) and stderr
// into a file. Each failure must reach the sysop twice: on stderr, where the
// board's log collects it, and as a dated record naming the node in
// ERROR.LOG.
#include <unistd.h>

#include "fault_fixture.h"

namespace faults {
namespace {

// The sample node's control file as make_sample_kesh writes it for a
// remote caller, with BBSTYPE and what follows it replaced.
std::string ControlFile(const std::string& dropDir, const std::string& tail) {
  return "SYSOPFIRST Sample\r\nSYSOPLAST Sysop\r\nSTATUS ON\r\nBBSTYPE " + tail + "\r\nBBSDROP " + dropDir + "\r\n";
}

std::string Door32Sys(const std::string& comm, const std::string& handle) {
  std::string out;
  for (const std::string& line :
       {comm, handle, std::string("38400"), std::string("Board"), std::string("1"), std::string("Brannoc Dale"),
        std::string("Brannoc"), std::string("30"), std::string("60"), std::string("1"), std::string("1")})
    out += line + "\r\n";
  return out;
}

struct Case {
  const char* name;
  std::function<void(const std::string& dir, const std::string& kesh, int pipeEnd)> prepare;
  int exitCode;
  std::vector<std::string> lines;  // in this order on stderr and in the record; "@" is the scratch directory
  const char* closes = "";          // shell redirections that close descriptors before the door starts
  std::string found = {};
};

std::string Placed(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir);
  return text;
}

TEST(StartUpFailures, EachReachesStderrAndErrorLogWithItsCause) {
  if (!support::BuiltPrograms().Ready()) GTEST_FAIL() << support::BuiltPrograms().missing;
  auto write = [](const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; };
  const std::string hint1 = "Or have the board run the door on its standard input and output instead,";
  const std::string hint2 = "with BBSTYPE DOORSYS and FOSSIL in the node control file.";
  Case cases[] = {
      {"no node control file",
       [](const std::string&, const std::string& kesh, int) { fs::remove(kesh + "node1.dat"); },
       0,
       {"ERROR: Configuration file, @/kesh/node1.dat, is missing!",
        "@/kesh/node1.dat does not exist, and kestra.ctl in @ does not exist"}},
      {"an unknown BBSTYPE",
       [&](const std::string& dir, const std::string& kesh, int) {
         write(kesh + "node1.dat", ControlFile(dir + "/bbs", "DOORSIS"));
       },
       0,
       {"ERROR: Invalid parameter", "@/kesh/node1.dat line 4: BBSTYPE DOORSIS", "BBSTYPE takes one of:",
        "  LOCAL QUICK PCB12 WWIV PCB15 RBBS PHOENIX", "  DORINFO1 PCB14 DOORSYS SPITFIRE 2AM TRIBBS DOOR32"}},
      {"no drop file",
       [](const std::string& dir, const std::string&, int) { fs::remove(dir + "/bbs/DOOR.SYS"); },
       0,
       {"ERROR: Cannot load DOOR.SYS", "@/bbs/DOOR.SYS does not exist"}},
      {"a serial device that is not there",
       [&](const std::string& dir, const std::string& kesh, int) {
         write(kesh + "node1.dat", ControlFile(dir + "/bbs", "DOORSYS\r\nDEVICE1 " + dir + "/ttyNone"));
       },
       0,
       {"COM1 is @/ttyNone, which does not exist."}},
      {"DOOR32.SYS naming a closed descriptor",
       [&](const std::string& dir, const std::string& kesh, int) {
         write(kesh + "node1.dat", ControlFile(dir + "/bbs", "DOOR32"));
         write(dir + "/bbs/DOOR32.SYS", Door32Sys("2", "250"));
       },
       0,
       {"DOOR32.SYS hands over the caller's telnet socket as descriptor 250, which is not open.", hint1, hint2}},
      {"DOOR32.SYS naming a pipe as the socket",
       [&](const std::string& dir, const std::string& kesh, int pipeEnd) {
         write(kesh + "node1.dat", ControlFile(dir + "/bbs", "DOOR32"));
         write(dir + "/bbs/DOOR32.SYS", Door32Sys("2", std::to_string(pipeEnd)));
       },
       0,
       {"DOOR32.SYS hands over the caller's telnet socket as descriptor #, which is a pipe, not a socket.", hint1,
        hint2}},
      {"DOOR32.SYS saying local while naming a pipe",
       [&](const std::string& dir, const std::string& kesh, int pipeEnd) {
         write(kesh + "node1.dat", ControlFile(dir + "/bbs", "DOOR32"));
         write(dir + "/bbs/DOOR32.SYS", Door32Sys("0", std::to_string(pipeEnd)));
       },
       0,
       {"ERROR: DOOR32.SYS says local (line 1 is 0), but line 2 names descriptor #, which is a pipe.",
        "Line 2 is -1 or 0 for no line, or the caller's connected socket.", hint1, hint2}},
      {"DOOR32.SYS with -1, the board keeping the line",
       [&](const std::string& dir, const std::string& kesh, int) {
         write(kesh + "node1.dat", ControlFile(dir + "/bbs", "DOOR32"));
         write(dir + "/bbs/DOOR32.SYS", Door32Sys("2", "-1"));
       },
       0,
       {"ERROR: DOOR32.SYS line 2 holds no usable comm handle (\"-1\")",
        "-1: the board passed no line to the door; it keeps the caller's connection itself.", hint1, hint2}},
      {"FOSSIL with standard input and output closed",
       [&](const std::string& dir, const std::string& kesh, int) {
         write(kesh + "node1.dat", ControlFile(dir + "/bbs", "DOORSYS\r\nFOSSIL"));
       },
       0,
       {"Fossil was not initialized properly! You should change to INTERNAL", "communications routines.",
        "The caller's line is standard input and output: standard input is not open, standard output is not "
        "open."},
       "0<&- 1>&-"},
      {"FOSSIL with standard input and output from /dev/null, where no caller can be",
       [&](const std::string& dir, const std::string& kesh, int) {
         write(kesh + "node1.dat", ControlFile(dir + "/bbs", "DOORSYS\r\nFOSSIL"));
       },
       0,
       {"Fossil was not initialized properly! You should change to INTERNAL", "communications routines.",
        "The caller's line is standard input and output: standard input is /dev/null, standard output is "
        "/dev/null."},
       "0</dev/null 1>/dev/null"},
      {"no node information file",
       [](const std::string&, const std::string& kesh, int) { fs::remove(kesh + "info.1"); },
       2,
       {"Run-time error occurred", "Exitcode = 2", "DOS ERROR      :File not found",
        "While reading the node information file @/kesh/info.1"}},
      {"no player file",
       [](const std::string&, const std::string& kesh, int) { fs::remove(kesh + "player.dat"); },
       0,
       {"@/kesh/player.dat does not exist!"}},
      {"a record number past the end of the player file",
       [&](const std::string&, const std::string& kesh, int) { write(kesh + "info.1", "9\r\n\r\n\r\n\r\n\r\nX\r\n"); },
       100,
       {"Run-time error occurred", "Exitcode = 100", "While reading record 9 of @/kesh/player.dat (opened for writing back)"}},
  };
  RunInParallel(std::size(cases), [&](std::size_t i) {
    Case& c = cases[i];
    std::string& f = c.found;
    ScratchDir scratch;
    const std::string dir = scratch.path(), kesh = dir + "/kesh/";
    CallerLine line;
    if (!MakeSample(kesh, "--remote " + Quote(dir + "/bbs") + " --device " + Quote(line.Device()), &f)) return;
    int fds[2];
    if (::pipe(fds) != 0) {  // inherited by the door: the descriptor a board could pass
      f = "no pipe";
      return;
    }
    c.prepare(dir, kesh, fds[0]);
    int rc;
    {
      std::vector<std::string> args = {support::BuiltPrograms().binary, "1", kesh};
      if (*c.closes) args = {"/bin/sh", "-c", std::string("exec \"$0\" \"$@\" ") + c.closes, args[0], "1", kesh};
      DoorProcess door({dir, args, {}, -1});
      rc = door.WaitForExit();
    }
    const std::string number = std::to_string(fds[0]);
    ::close(fds[0]);
    ::close(fds[1]);
    if (rc != c.exitCode) f += "exit code " + std::to_string(rc) + "; ";
    const std::string err = ReadFile(dir + "/door-output.txt");
    // The log as found in any letter case: a missing player file has made
    // error.log, which is then the same file.
    const std::string log = ReadFile(dir + "/" + (fs::exists(dir + "/ERROR.LOG") ? "ERROR.LOG" : "error.log"));
    std::string onStderr, inLog;
    for (std::string l : c.lines) {
      l = Placed(l, dir);
      if (std::size_t hash = l.find('#'); hash != std::string::npos) l.replace(hash, 1, number);
      onStderr += "ZEZERAD Node 1: " + l + "\n";
      inLog += l + "\r\n";
      // A fault's lines are picked from its record; they must be there each.
      if (c.exitCode != 0 && err.find("ZEZERAD Node 1: " + l + "\n") == std::string::npos)
        f += "stderr lacks " + l + ":\n" + err;
      if (c.exitCode != 0 && log.find(l + "\r\n") == std::string::npos) f += "ERROR.LOG lacks " + l + ":\n" + log;
    }
    if (c.exitCode == 0 && err.find(onStderr) == std::string::npos) f += "stderr holds:\n" + err + "\nnot:\n" + onStderr;
    // The record: the dated line that names the node, then the message.
    const std::size_t header = log.find("ZEZERAD - Node 1 - ");
    if (header == std::string::npos) {
      f += "no dated record naming the node in ERROR.LOG:\n" + log;
    } else if (c.exitCode == 0 && log.find(inLog, header) != log.find("\r\n", header) + 2) {
      f += "ERROR.LOG holds:\n" + log + "\nnot:\n" + inLog;
    }
  });
  for (const Case& c : cases) EXPECT_EQ(c.found, "") << c.name;
}

// ERROR.LOG held by another process for a moment: each open is tried 15
// times in a row, for a log that exists and for one that is made.
TEST(StartUpFailures, ErrorLogOpenIsTriedFifteenTimes) {
  if (!support::BuiltPrograms().Ready()) GTEST_FAIL() << support::BuiltPrograms().missing;
  std::string why;
  const std::string& shim = FaultShim(&why);
  if (shim.empty()) GTEST_FAIL() << why;
  struct Attempt {
    bool exists;
    int refused;  // opens that fail before one succeeds
    bool recorded;
    std::string found = {};
  } cases[] = {{false, 14, true}, {false, 15, false}, {true, 14, true}, {true, 15, false}};
  RunInParallel(std::size(cases), [&](std::size_t i) {
    Attempt& c = cases[i];
    ScratchDir scratch;
    const std::string dir = scratch.path(), kesh = dir + "/kesh/";
    if (!MakeSample(kesh, "", &c.found)) return;
    std::ofstream(kesh + "node1.dat", std::ios::binary) << "BBSTYPE DOORSIS\r\n";
    if (c.exists) std::ofstream(dir + "/ERROR.LOG", std::ios::binary) << "earlier\r\n";
    DoorProcess door({dir,
                      {support::BuiltPrograms().binary, "1", kesh},
                      {"LD_PRELOAD=" + shim, "ZZ_FAULT=deny-write", "ZZ_FAULT_NAME=ERROR.LOG",
                       "ZZ_FAULT_TIMES=" + std::to_string(c.refused), "ASAN_OPTIONS=verify_asan_link_order=0"},
                      -1});
    if (int rc = door.WaitForExit(); rc != 0) c.found += "exit code " + std::to_string(rc) + "; ";
    const bool recorded = ReadFile(dir + "/ERROR.LOG").find("ERROR: Invalid parameter") != std::string::npos;
    if (recorded != c.recorded) c.found += recorded ? "recorded" : "not recorded";
    if (ReadFile(dir + "/door-output.txt").find("ERROR: Invalid parameter") == std::string::npos)
      c.found += "; stderr lacks the message";
  });
  for (const Attempt& c : cases)
    EXPECT_EQ(c.found, "") << (c.exists ? "existing" : "missing") << " log, " << c.refused << " opens refused";
}

}  // namespace
}  // namespace faults

// SPDX-License-Identifier: MIT
// The visit log with the real program: one line per visit for every way a
// visit ends, all appended to one log that the nodes share; a log in a
// directory that does not exist costs the line and nothing else.
#include <regex>

#include "fault_fixture.h"

namespace faults {
namespace {

// Plays a remote caller through visits to the real program and checks the one log line that each
// visit should leave. The test holds a table of cases; RunCase builds a private sample for each,
// walks the caller through its steps, ends the visit in the case's own way and notes problems in
// the case's found text. The nodes run in parallel and append to one shared log, so a visit's line
// is picked out by its node number. Only after the runs are over does the test read the log and
// report.
struct Step {
  const char* keys;   // what the caller types ("" for nothing)
  const char* await;  // then waits for this on the line
};

const std::vector<Step> kToMenu = {{"", "Shall you enter? [N]:"}, {"y", "to yourself."}, {"", "<MORE>"},
                                   {" ", "What do you wish to do? [K]:"}};
const std::vector<Step> kBuy = {{"b", "What do you wish to buy?"},
                                {"a", "Buy the Angry Hampster? [N]:"},
                                {"y", "so happy with your new Angry Hampster"},
                                {"", "<MORE>"},
                                {" ", "What do you wish to do? [K]:"}};
// Follows kBuy, as the question names the weapon bought there. Each of the three scripts ends at
// the menu prompt, so the next can start from it.
const std::vector<Step> kSell = {{"s", "Sell your Angry Hampster? [N]:"},
                                 {"y", "And here's your money."},
                                 {"", "<MORE>"},
                                 {" ", "What do you wish to do? [K]:"}};

// Joins scripts in the order given, so Steps({kToMenu, kBuy}) is nine steps: four to the menu,
// then five for the purchase.
std::vector<Step> Steps(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (const std::vector<Step>& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// What ends the visit once the steps are through. Nothing is for visits that the program ends by
// itself, on a time limit or inactivity.
enum class Then { Nothing, Type, HangUp, Terminate, SysopEjects, FaultAndKick };

struct Case {
  const char* name;
  std::string control;  // added to the node control file
  std::vector<Step> steps;
  Then then;
  const char* keys;   // Then::Type: the last keys
  int exitCode;
  std::string line;   // what follows `player 0 "Brannoc": `; empty: no line
  std::string found;
};

// Stops at the first text that doesn't come, adding what the caller saw to found. The 45 seconds
// are for each step, and must outlast the 30 seconds between the inactivity warning and the
// time-out.
bool Walk(CallerLine& line, const std::vector<Step>& steps, std::string& found) {
  for (const Step& step : steps) {
    line.Send(step.keys);
    if (!line.WaitFor(step.await, 45)) {
      found += std::string("never saw \"") + step.await + "\"; the caller saw:\n" + line.Text();
      return false;
    }
  }
  return true;
}

// The node's line in the log, or "" when it has none; "twice" when it has two.
std::string LineOfNode(const std::string& log, int node) {
  std::istringstream in(log);
  std::string found;
  for (std::string l; std::getline(in, l);) {
    // The blanks around the number keep node 1 from matching a line of node 12.
    if (l.find(" node " + std::to_string(node) + " ") == std::string::npos) continue;
    if (!found.empty()) return "twice";
    found = l;
  }
  return found;
}

// Runs in a worker thread: it writes only to its own case, and leaves failures in c.found for the
// test to report afterwards.
void RunCase(Case& c, int node, const std::string& sharedLog, const std::string& shim) {
  std::string& f = c.found;
  const support::Programs& p = support::BuiltPrograms();
  // Declared before the line and the programs, so it is destroyed after them.
  ScratchDir scratch;
  const std::string dir = scratch.path(), kesh = dir + "/kesh/", trigger = dir + "/fault-now";
  CallerLine line;
  if (!MakeSample(kesh, "--node " + std::to_string(node) + " --remote " + Quote(dir + "/bbs") + " --device " +
                            Quote(line.Device()),
                  &f))
    return;
  // A case that expects no line gets a log path in a directory that is never made.
  const std::string log = c.line.empty() ? dir + "/missing/visits.log" : sharedLog;
  std::ofstream(kesh + "node" + std::to_string(node) + ".dat", std::ios::app) << "LOGFILE " << log << "\r\n"
                                                                              << c.control;
  std::vector<std::string> args = {p.binary, std::to_string(node), kesh};
  // Exactly one of these two is set: the ejection needs a terminal on which to press the sysop's
  // F10, the other endings need only the process.
  std::unique_ptr<DoorProcess> door;
  std::unique_ptr<support::TmuxPane> sysop;
  if (c.then == Then::SysopEjects) {
    sysop = std::make_unique<support::TmuxPane>(dir);
    if (!sysop->Start(Quote(p.binary) + " " + std::to_string(node) + " " + Quote(kesh))) {
      f = "the sysop's terminal did not start";
      return;
    }
  } else {
    if (c.then == Then::FaultAndKick) {
      // Through env(1), which replaces what the test's environment holds:
      // the sanitizers' runtime, where there is one, lets the library go first.
      const char* asan = std::getenv("ASAN_OPTIONS");
      args.insert(args.begin(), {"/usr/bin/env", "LD_PRELOAD=" + shim, "ZZ_FAULT=disk-full",
                                 "ZZ_FAULT_NAME=player.dat", "ZZ_FAULT_AFTER=" + trigger,
                                 "ASAN_OPTIONS=" + std::string(asan && *asan ? std::string(asan) + ":" : "") +
                                     "verify_asan_link_order=0"});
    }
    door = std::make_unique<DoorProcess>(DoorProcess::Options{dir, args, {}, -1});
  }
  if (!Walk(line, c.steps, f)) return;
  line.ReleaseSlave();
  switch (c.then) {
    case Then::Nothing: break;
    case Then::Type: line.Send(c.keys); break;
    case Then::HangUp: line.HangUp(); break;
    case Then::Terminate: door->Signal(SIGTERM); break;
    case Then::SysopEjects:
      if (!sysop->WaitFor("What do you wish to do?")) f += "the sysop never saw the menu; ";
      sysop->Keys("F10");
      break;
    case Then::FaultAndKick:
      // The temporary stream is closed at the end of this statement, so the trigger file exists
      // before the kick is typed. The purchase has been made by then.
      std::ofstream(trigger).put('\n');
      line.Send("k");
      break;
  }
  const int rc = door ? door->WaitForExit(60) : sysop->WaitForExit(60);
  if (rc != c.exitCode) f += "exit code " + std::to_string(rc) + "; ";
  if (c.line.empty()) {
    if (fs::exists(dir + "/missing")) f += "the log's directory was made; ";
    if (ReadFile(dir + "/ERROR.LOG").find("Visit log " + log + " not written: ") == std::string::npos)
      f += "ERROR.LOG does not say why the line is missing: " + ReadFile(dir + "/ERROR.LOG") + "; ";
    if (fs::exists(kesh + "player.daX")) f += "the lock file is left; ";
  }
}

TEST(VisitLog, OneLinePerVisitForEveryEnding) {
  std::string why;
  const std::string& shim = FaultShim(&why);
  if (shim.empty()) GTEST_FAIL() << why;
  if (!support::BuiltPrograms().Ready()) GTEST_FAIL() << support::BuiltPrograms().missing;
  ScratchDir shared;
  const std::string log = shared.path() + "/visits.log";
  const std::string nothing = "gold 5000 -> 5000; nothing bought or sold; ended: ";
  // A case's node is its index plus one. The gold follows from the steps: 5000 - 200 for the
  // purchase is 4800, and + 100 for the sale is 4900.
  Case cases[] = {
      {"turned back", "", {{"", "Shall you enter? [N]:"}, {"n", "<MORE>"}}, Then::Type, " ", 0,
       nothing + "turned back", ""},
      {"kick after a purchase and a sale", "", Steps({kToMenu, kBuy, kSell}), Then::Type, "k", 0,
       "gold 5000 -> 4900; bought Angry Hampster for 200, sold Angry Hampster for 100; ended: kick", ""},
      {"hang-up", "", Steps({kToMenu, kBuy}), Then::HangUp, "", 0,
       "gold 5000 -> 4800; bought Angry Hampster for 200; ended: hang-up", ""},
      {"time limit", "MAXTIME 0\r\n", {{"", "Time limit exceeded"}}, Then::Nothing, "", 0, nothing + "time limit",
       ""},
      {"inactivity", "INACTIVITY 31\r\n",
       Steps({kToMenu, {{"", "returned to the BBS in 30 seconds"}, {"", "inactivity time-out"}}}), Then::Nothing, "",
       0, nothing + "inactivity", ""},
      {"ejected", "", kToMenu, Then::SysopEjects, "", 0, nothing + "ejected", ""},
      {"signal", "", kToMenu, Then::Terminate, "", 0, nothing + "signal", ""},
      {"fault", "", Steps({kToMenu, kBuy}), Then::FaultAndKick, "", 101,
       "gold 5000 -> 4800; bought Angry Hampster for 200; ended: fault 101", ""},
      {"a log whose directory does not exist", "", kToMenu, Then::Type, "k", 0, "", ""},
  };
  const std::size_t count = sizeof cases / sizeof cases[0];
  RunInParallel(count, [&](std::size_t i) { RunCase(cases[i], static_cast<int>(i) + 1, log, shim); }, count);
  const std::string written = ReadFile(log);
  std::size_t lines = 0;
  for (char ch : written) lines += ch == '\n';
  // Nine visits, one without a line, make eight. The total also catches stray lines that belong to
  // none of the nodes.
  EXPECT_EQ(lines, count - 1) << written;
  for (std::size_t i = 0; i < count; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.found, "");
    const std::string got = LineOfNode(written, static_cast<int>(i) + 1);
    if (c.line.empty()) {
      EXPECT_EQ(got, "");
      continue;
    }
    // The date and time vary, so only their form is checked; the match must begin at position 0,
    // and the rest of the line is compared exactly. A missing line or "twice" fails here too.
    const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d node \d+ player 0 "Brannoc": )");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(got, m, stamp) && m.position(0) == 0) << got;
    EXPECT_EQ(got.substr(static_cast<std::size_t>(m.length(0))), c.line);
  }
}

}  // namespace
}  // namespace faults

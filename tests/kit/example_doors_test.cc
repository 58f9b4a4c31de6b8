// SPDX-License-Identifier: MIT
// The example doors of the kit (examples/), built against an installed copy
// of the kit by the KitInstall test, each through a scripted visit: the
// Lantern on a terminal of its own (a local logon, the prompt, the menu in
// colour, the status line with the door's own time limit); the Signpost
// through the installed board in a box for a telnet caller whose cursor keys
// walk its menu; the Watchtower's status line, a chat the caller pages the
// sysop into, and the time limit the sysop's F8 brings to an end, noted by
// the door's own exit handler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "end_to_end/visit_fixture.h"
#include "support/local_board.h"
#include "support/scratch_dir.h"
#include "support/telnet_caller.h"
#include "support/tmux.h"

namespace {

namespace fs = std::filesystem;
using visit::Row;

// Where the KitInstall test put the installed kit and the built examples.
class KitExample : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* out = std::getenv("ZEZERAD_KIT_OUT");
    ASSERT_NE(out, nullptr) << "ZEZERAD_KIT_OUT is not set";
    out_ = out;
    ASSERT_TRUE(fs::exists(Door("lantern_door"))) << out_ << " has no examples (the KitInstall test builds them)";
  }
  std::string Door(const std::string& name) const { return out_ + "/example/" + name; }
  std::string Board() const { return out_ + "/prefix/bin/zezerad-local-board"; }

  std::string out_;
  support::ScratchDir scratch_{"zz_kit"};
};

TEST_F(KitExample, LanternDoorRunsOnTheInstalledKit) {
  std::ofstream(scratch_ / "node1.ctl") << "BBSTYPE LOCAL\r\nSYSOPFIRST Ada\r\nSYSOPLAST Quill\r\n";
  support::TmuxPane pane(scratch_.path());
  ASSERT_TRUE(pane.Start(support::ShellQuote(Door("lantern_door")) + " node1.ctl 1"));

  ASSERT_TRUE(pane.WaitFor("Please enter your name")) << pane.Screen();
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("What brings you here tonight?")) << pane.Screen();
  pane.Type("a pint");
  ASSERT_TRUE(pane.WaitFor("tonight? a pint")) << pane.Screen();  // echoed as typed
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("\"a pint\" - a fine reason.")) << pane.Screen();
  ASSERT_TRUE(pane.WaitFor("Your choice:")) << pane.Screen();

  // The status line: the caller, the door's title and node, and the clock,
  // which starts from the door's own 15 minutes, not the logon's 120.
  std::string screen = pane.Screen();
  std::string statusRow = Row(screen, 25);
  EXPECT_NE(statusRow.find("ADA QUILL"), std::string::npos) << screen;
  EXPECT_NE(statusRow.find("The Lantern - Node 1"), std::string::npos) << screen;
  EXPECT_TRUE(statusRow.find("15:00") != std::string::npos || statusRow.find("14:5") != std::string::npos) << screen;

  pane.Type("c");
  ASSERT_TRUE(pane.WaitFor(" 13 14 15")) << pane.Screen();
  const std::string coloured = pane.Screen(true);
  EXPECT_TRUE(visit::HasForeground(coloured, 33) && visit::HasForeground(coloured, 35)) << coloured;
  pane.Type("t");
  ASSERT_TRUE(pane.WaitFor("minutes left.")) << pane.Screen();
  screen = pane.Screen();
  EXPECT_TRUE(screen.find("You have 15 minutes left.") != std::string::npos ||
              screen.find("You have 14 minutes left.") != std::string::npos)
      << screen;

  pane.Type("q");
  EXPECT_EQ(pane.WaitForExit(), 0) << pane.Screen();
  EXPECT_NE(pane.Screen().find("The door closes behind you."), std::string::npos) << pane.Screen();
}

// The door's name is the kit's in what it tells the sysop: with
// LANTERN_NO_TERMINAL the Lantern draws nothing, and its local logon, which
// needs the sysop's keyboard, ends as a fault that stderr and ERROR.LOG
// give under the Lantern's name.
TEST_F(KitExample, TheDoorsNameIsTheOneInItsMessages) {
  std::ofstream(scratch_ / "node1.ctl") << "BBSTYPE LOCAL\r\n";
  const std::string run = "cd " + support::ShellQuote(scratch_.path()) + " && LANTERN_NO_TERMINAL=1 " +
                          support::ShellQuote(Door("lantern_door")) + " node1.ctl </dev/null 2>&1; echo \"exit $?\"";
  const std::string said = support::ShellOutput(run);
  EXPECT_NE(said.find("exit 100"), std::string::npos) << said;
  EXPECT_NE(said.find("Lantern: "), std::string::npos) << said;
  EXPECT_EQ(said.find("ZEZERAD"), std::string::npos) << said;
  const std::string log = support::ReadFile(scratch_ / "ERROR.LOG");
  EXPECT_EQ(log.rfind("Lantern - ", 0), 0u) << log;
}

// The caller's cursor keys, as a telnet client sends them, are the
// Signpost's: Down twice and Enter takes the third place, Up and Enter the
// second, a digit the last.
TEST_F(KitExample, SignpostMenuFollowsTheCallersCursorKeys) {
  const std::string drop = scratch_.path() + "/bbs";
  std::ofstream(scratch_ / "signpost.ctl") << "BBSTYPE DOOR32\r\nBBSDROP " << drop << "/node1\r\n";
  support::LocalBoard board;
  ASSERT_TRUE(board.Start(Board(), {"--io", "socket", "--drop", drop, "--cwd", scratch_.path()},
                          {Door("signpost_door"), scratch_ / "signpost.ctl"}, scratch_ / "board.out"))
      << board.Log();
  support::TelnetCaller caller(board.Call());
  ASSERT_TRUE(caller.WaitFor("Up and Down move, Enter goes")) << caller.Text() << board.Log();
  caller.Send("\x1b[B");
  caller.Send("\x1b[B");
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitFor("The wheel turns")) << caller.Text();
  caller.Send("\x1bOA\r");  // Up as an application-mode terminal sends it
  ASSERT_TRUE(caller.WaitFor("You drop a coin")) << caller.Text();
  caller.Send("4");
  ASSERT_TRUE(caller.WaitFor("The signpost creaks as you leave.")) << caller.Text();
  ASSERT_TRUE(caller.WaitFor("Back at the board")) << caller.Text() << board.Log();
  EXPECT_TRUE(board.LogSays("node 1: the door ended with exit code 0")) << board.Log();
}

// The Watchtower at the sysop's terminal: its status line, the chat the
// caller pages the sysop into, and the sysop's F8 twice taking the ten
// minutes away, which ends the visit in order; the door's exit handler
// notes why.
TEST_F(KitExample, WatchtowerStatusLineChatAndTimeLimit) {
  std::ofstream(scratch_ / "node1.ctl") << "BBSTYPE LOCAL\r\nSYSOPFIRST Ada\r\nSYSOPLAST Quill\r\n";
  support::TmuxPane pane(scratch_.path());
  ASSERT_TRUE(pane.Start(support::ShellQuote(Door("watchtower_door")) + " node1.ctl 1"));
  ASSERT_TRUE(pane.WaitFor("Please enter your name")) << pane.Screen();
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("Your choice:")) << pane.Screen();
  std::string screen = pane.Screen();
  const std::string statusRow = Row(screen, 25);
  EXPECT_NE(statusRow.find("ADA QUILL"), std::string::npos) << screen;
  EXPECT_NE(statusRow.find("The Watchtower - Node 1"), std::string::npos) << screen;
  EXPECT_TRUE(statusRow.find("10:00") != std::string::npos || statusRow.find("9:5") != std::string::npos) << screen;

  pane.Type("p");
  ASSERT_TRUE(pane.WaitFor("The SYSOP wants to chat with you.")) << pane.Screen();
  pane.Type("hello up there");
  ASSERT_TRUE(pane.WaitFor("hello up there")) << pane.Screen();
  pane.Keys("Escape");
  ASSERT_TRUE(pane.WaitFor("The sysop goes back down the stairs.")) << pane.Screen();

  pane.Keys("F8");
  pane.Type("t");
  ASSERT_TRUE(pane.WaitFor("minutes.")) << pane.Screen();
  screen = pane.Screen();
  EXPECT_TRUE(screen.find("The watch ends in 5 minutes.") != std::string::npos ||
              screen.find("The watch ends in 4 minutes.") != std::string::npos)
      << screen;
  pane.Keys("F8");
  EXPECT_EQ(pane.WaitForExit(), 0) << pane.Screen();
  EXPECT_NE(pane.Screen().find("(*** Time limit exceeded ***)"), std::string::npos) << pane.Screen();
  EXPECT_EQ(support::ReadFile(scratch_ / "watchtower.log"), "ADA QUILL: the time ran out\n");
}

}  // namespace

// The example door of the kit (examples/lantern_door.cc), built against an
// installed copy of the kit by the KitInstall test, run once on a terminal
// of its own: a local logon, the prompt, the menu in colour, the status line
// with the door's own time limit, and an orderly end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "end_to_end/visit_fixture.h"
#include "support/scratch_dir.h"
#include "support/tmux.h"

namespace {

using visit::Row;

TEST(KitExample, LanternDoorRunsOnTheInstalledKit) {
  const char* door = std::getenv("ZEZERAD_EXAMPLE_DOOR");
  ASSERT_NE(door, nullptr) << "ZEZERAD_EXAMPLE_DOOR is not set";
  ASSERT_TRUE(std::filesystem::exists(door)) << door << " was not built (the KitInstall test builds it)";
  support::ScratchDir scratch{"zz_kit"};
  std::ofstream(scratch / "node1.ctl") << "BBSTYPE LOCAL\r\nSYSOPFIRST Ada\r\nSYSOPLAST Quill\r\n";
  support::TmuxPane pane(scratch.path());
  ASSERT_TRUE(pane.Start(support::ShellQuote(door) + " node1.ctl 1"));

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

}  // namespace

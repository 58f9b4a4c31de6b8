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

namespace {

using visit::Row;
using visit::Tmux;

TEST(KitExample, LanternDoorRunsOnTheInstalledKit) {
  const char* door = std::getenv("ZEZERAD_EXAMPLE_DOOR");
  ASSERT_NE(door, nullptr) << "ZEZERAD_EXAMPLE_DOOR is not set";
  ASSERT_TRUE(std::filesystem::exists(door)) << door << " was not built (the KitInstall test builds it)";
  support::ScratchDir scratch{"zz_kit"};
  std::ofstream(scratch / "node1.ctl") << "BBSTYPE LOCAL\r\nSYSOPFIRST Ada\r\nSYSOPLAST Quill\r\n";
  Tmux tmux(scratch.path());
  const std::string status = scratch / "exit-status";
  ASSERT_TRUE(tmux.Start("door", scratch.path(), visit::Quote(door) + " node1.ctl 1", status));

  ASSERT_TRUE(tmux.WaitFor("door", "Please enter your name")) << tmux.Screen("door");
  tmux.Keys("door", "Enter");
  ASSERT_TRUE(tmux.WaitFor("door", "What brings you here tonight?")) << tmux.Screen("door");
  tmux.Type("door", "a pint");
  ASSERT_TRUE(tmux.WaitFor("door", "tonight? a pint")) << tmux.Screen("door");  // echoed as typed
  tmux.Keys("door", "Enter");
  ASSERT_TRUE(tmux.WaitFor("door", "\"a pint\" - a fine reason.")) << tmux.Screen("door");
  ASSERT_TRUE(tmux.WaitFor("door", "Your choice:")) << tmux.Screen("door");

  // The status line: the caller, the door's title and node, and the clock,
  // which starts from the door's own 15 minutes, not the logon's 120.
  std::string screen = tmux.Screen("door");
  std::string statusRow = Row(screen, 25);
  EXPECT_NE(statusRow.find("ADA QUILL"), std::string::npos) << screen;
  EXPECT_NE(statusRow.find("The Lantern - Node 1"), std::string::npos) << screen;
  EXPECT_TRUE(statusRow.find("15:00") != std::string::npos || statusRow.find("14:5") != std::string::npos) << screen;

  tmux.Type("door", "c");
  ASSERT_TRUE(tmux.WaitFor("door", " 13 14 15")) << tmux.Screen("door");
  EXPECT_TRUE(visit::HasForeground(tmux.Screen("door", true), 93)) << "no bright yellow on the screen";
  tmux.Type("door", "t");
  ASSERT_TRUE(tmux.WaitFor("door", "minutes left.")) << tmux.Screen("door");
  screen = tmux.Screen("door");
  EXPECT_TRUE(screen.find("You have 15 minutes left.") != std::string::npos ||
              screen.find("You have 14 minutes left.") != std::string::npos)
      << screen;

  tmux.Type("door", "q");
  EXPECT_EQ(tmux.WaitForExit("door"), 0) << tmux.Screen("door");
  EXPECT_NE(tmux.Screen("door").find("The door closes behind you."), std::string::npos) << tmux.Screen("door");
}

}  // namespace

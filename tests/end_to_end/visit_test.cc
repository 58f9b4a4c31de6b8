// A whole visit as KESH runs it, on the three kinds of line: the sysop as the
// caller at the local terminal, a caller on a serial device (a second
// terminal's pseudo-terminal), and a caller on the line the BBS hands the
// door on standard input and output.
#include "visit_fixture.h"

namespace visit {
namespace {

TEST_F(VisitTest, LocalLogonBuysAnAnimalAndKicksRahkar) {
  MakeKesh();
  StartDoor();
  Tmux& t = *tmux_;
  ASSERT_TRUE(t.WaitFor("sysop", "Please enter your name below")) << t.Screen("sysop");
  t.Keys("sysop", "Enter");
  ASSERT_TRUE(t.WaitFor("sysop", "Shall you enter?")) << t.Screen("sysop");
  // The status row: the player's name from KESH, the shop's title and node.
  ASSERT_TRUE(t.WaitFor("sysop", "The Zez Erad - Node 1")) << t.Screen("sysop");
  std::string statusRow = Row(t.Screen("sysop"), 25);
  EXPECT_EQ(statusRow.rfind("Brannoc", 0), 0u) << statusRow;
  EXPECT_NE(statusRow.find("The Zez Erad - Node 1"), std::string::npos) << statusRow;

  EnterAndBuyHampster("sysop");
  t.Type("sysop", "k");
  ASSERT_TRUE(t.WaitFor("sysop", "Hold On")) << t.Screen("sysop");
  EXPECT_EQ(t.WaitForExit("sysop"), 0) << t.Screen("sysop");
  ExpectSavedAndUnlocked(AfterHampster());
  EXPECT_FALSE(fs::exists(dir_ + "/ERROR.LOG"));
  EXPECT_FALSE(fs::exists(dir_ + "/error.log"));
}

TEST_F(VisitTest, RemoteCallerOnASerialDevice) {
  std::string tty = StartCaller();
  MakeKesh("--remote " + Quote(drop_) + " --device " + Quote(tty));
  StartDoor();
  Tmux& t = *tmux_;
  ASSERT_TRUE(t.WaitFor("caller", "Shall you enter?", 30)) << t.Screen("caller") << t.Screen("sysop");
  // The caller's terminal renders the colours; the sysop's screen mirrors the text.
  std::string coloured = t.Screen("caller", true);
  EXPECT_TRUE(HasForeground(coloured, 32)) << coloured;  // green text
  EXPECT_NE(t.Screen("caller").find("Rahkar's"), std::string::npos);
  ASSERT_TRUE(t.WaitFor("sysop", "Shall you enter?")) << t.Screen("sysop");
  // KESH's name for the player, and the last name of the caller DOOR.SYS names.
  EXPECT_EQ(Row(t.Screen("sysop"), 25).rfind("Brannoc DALE", 0), 0u) << t.Screen("sysop");

  EnterAndBuyHampster("caller");
  EXPECT_NE(t.Screen("sysop").find("What do you wish to do?"), std::string::npos);
  t.Type("caller", "k");
  EXPECT_EQ(t.WaitForExit("sysop"), 0) << t.Screen("sysop");
  EXPECT_NE(t.Screen("caller").find("Hold On"), std::string::npos) << t.Screen("caller");
  ExpectSavedAndUnlocked(AfterHampster());
}

TEST_F(VisitTest, RemoteCallerOnTheBbsLine) {
  MakeKesh("--remote " + Quote(drop_) + " --fossil");
  // As a BBS starts a native door: standard input and output are the
  // caller's line, here the pane's pseudo-terminal.
  StartDoor();
  Tmux& t = *tmux_;
  ASSERT_TRUE(t.WaitFor("sysop", "Shall you enter?", 30)) << t.Screen("sysop");
  std::string coloured = t.Screen("sysop", true);
  EXPECT_TRUE(HasForeground(coloured, 32)) << coloured;
  EnterAndBuyHampster("sysop");
  t.Type("sysop", "k");
  EXPECT_EQ(t.WaitForExit("sysop"), 0) << t.Screen("sysop");
  ExpectSavedAndUnlocked(AfterHampster());
}

}  // namespace
}  // namespace visit

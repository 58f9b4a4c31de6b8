// SPDX-License-Identifier: MIT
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
  ASSERT_TRUE(sysop_.WaitFor("Please enter your name below")) << sysop_.Screen();
  sysop_.Keys("Enter");
  ASSERT_TRUE(sysop_.WaitFor("Shall you enter?")) << sysop_.Screen();
  // The status row: the player's name from KESH, the shop's title and node.
  ASSERT_TRUE(sysop_.WaitFor("The Zez Erad - Node 1")) << sysop_.Screen();
  std::string statusRow = Row(sysop_.Screen(), 25);
  EXPECT_EQ(statusRow.rfind("Brannoc", 0), 0u) << statusRow;
  EXPECT_NE(statusRow.find("The Zez Erad - Node 1"), std::string::npos) << statusRow;

  EnterAndBuyHampster(sysop_);
  sysop_.Type("k");
  ASSERT_TRUE(sysop_.WaitFor("Hold On")) << sysop_.Screen();
  EXPECT_EQ(sysop_.WaitForExit(), 0) << sysop_.Screen();
  ExpectSavedAndUnlocked(AfterHampster());
  EXPECT_FALSE(fs::exists(dir_ + "/ERROR.LOG"));
  EXPECT_FALSE(fs::exists(dir_ + "/error.log"));
}

// KESH's directory keeps its full length, however deep it lies: here 300
// bytes, past the old 255-character cut.
TEST_F(VisitTest, AKeshDirectoryOf300Bytes) {
  std::string deep = dir_ + "/";
  ASSERT_LT(deep.size(), 280u) << "the temporary directory's path is too long for this test";
  while (deep.size() < 300) {
    const std::size_t room = 300 - deep.size();
    deep += std::string(std::min<std::size_t>(room > 1 ? room - 1 : 1, 120), 'k') + "/";
  }
  ASSERT_EQ(deep.size(), 300u);
  fs::create_directories(deep);
  kesh_ = deep;
  MakeKesh();
  StartDoor();
  ASSERT_TRUE(sysop_.WaitFor("Please enter your name below")) << sysop_.Screen();
  sysop_.Keys("Enter");
  EnterAndBuyHampster(sysop_);
  sysop_.Type("k");
  EXPECT_EQ(sysop_.WaitForExit(), 0) << sysop_.Screen();
  ExpectSavedAndUnlocked(AfterHampster());
}

TEST_F(VisitTest, RemoteCallerOnASerialDevice) {
  std::string tty = StartCaller();
  MakeKesh("--remote " + Quote(drop_) + " --device " + Quote(tty));
  StartDoor();
  ASSERT_TRUE(caller_.WaitFor("Shall you enter?", 30)) << caller_.Screen() << sysop_.Screen();
  // The caller's terminal renders the colours; the sysop's screen mirrors the text.
  std::string coloured = caller_.Screen(true);
  EXPECT_TRUE(HasForeground(coloured, 32)) << coloured;  // green text
  EXPECT_NE(caller_.Screen().find("Rahkar's"), std::string::npos);
  ASSERT_TRUE(sysop_.WaitFor("Shall you enter?")) << sysop_.Screen();
  // KESH's name for the player, and the last name of the caller DOOR.SYS names.
  EXPECT_EQ(Row(sysop_.Screen(), 25).rfind("Brannoc DALE", 0), 0u) << sysop_.Screen();

  EnterAndBuyHampster(caller_);
  EXPECT_NE(sysop_.Screen().find("What do you wish to do?"), std::string::npos);
  caller_.Type("k");
  EXPECT_EQ(sysop_.WaitForExit(), 0) << sysop_.Screen();
  EXPECT_NE(caller_.Screen().find("Hold On"), std::string::npos) << caller_.Screen();
  ExpectSavedAndUnlocked(AfterHampster());
}

TEST_F(VisitTest, RemoteCallerOnTheBbsLine) {
  MakeKesh("--remote " + Quote(drop_) + " --fossil");
  // As a BBS starts a native door: standard input and output are the
  // caller's line, here the pane's pseudo-terminal.
  StartDoor();
  ASSERT_TRUE(sysop_.WaitFor("Shall you enter?", 30)) << sysop_.Screen();
  std::string coloured = sysop_.Screen(true);
  EXPECT_TRUE(HasForeground(coloured, 32)) << coloured;
  EnterAndBuyHampster(sysop_);
  sysop_.Type("k");
  EXPECT_EQ(sysop_.WaitForExit(), 0) << sysop_.Screen();
  ExpectSavedAndUnlocked(AfterHampster());
}

}  // namespace
}  // namespace visit

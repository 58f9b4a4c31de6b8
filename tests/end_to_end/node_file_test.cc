// SPDX-License-Identifier: MIT
// The node control file as sysops write it: a comment behind the drop
// directory, the device and the visit log, and a visit log whose path is
// longer than any line of the old 255-character files.
#include "visit_fixture.h"

namespace visit {
namespace {

TEST_F(VisitTest, CommentsBehindPathsAndALongLogPath) {
  std::string tty = StartCaller();
  MakeKesh("--remote " + Quote(drop_) + " --device " + Quote(tty));
  const std::string logDir = dir_ + "/" + std::string(150, 'v') + "/" + std::string(100, 'w');
  const std::string log = logDir + "/" + std::string(300 - logDir.size() - 1 - 4, 'l') + ".log";
  ASSERT_EQ(log.size(), 300u);
  fs::create_directories(logDir);
  std::ofstream(kesh_ + "node1.dat", std::ios::binary)
      << "BBSTYPE DOORSYS   ; the board writes DOOR.SYS\r\n"
      << "BBSDROP " << drop_ << "   ; where the drop file is\r\n"
      << "DEVICE1 " << tty << "\t; a tab is no blank\r\n";
  StartDoor();
  EXPECT_EQ(sysop_.WaitForExit(), 0);
  EXPECT_NE(ReadFile(dir_ + "/ERROR.LOG").find("line 3: DEVICE1 " + tty + "?; a tab is no blank"), std::string::npos)
      << ReadFile(dir_ + "/ERROR.LOG");

  std::ofstream(kesh_ + "node1.dat", std::ios::binary)
      << "BBSTYPE DOORSYS   ; the board writes DOOR.SYS\r\n"
      << "BBSDROP " << drop_ << "   ; where the drop file is\r\n"
      << "DEVICE1 " << tty << " ; the caller's line\r\n"
      << "LOGFILE " << log << "  ; every visit, one line\r\n";
  StartDoor();
  ASSERT_TRUE(caller_.WaitFor("Shall you enter? [N]:")) << caller_.Screen() << sysop_.Screen();
  caller_.Type("n");
  ASSERT_TRUE(caller_.WaitFor("<MORE>")) << caller_.Screen();
  caller_.Type(" ");
  EXPECT_EQ(sysop_.WaitForExit(), 0) << sysop_.Screen();
  const std::string logged = ReadFile(log);
  EXPECT_NE(logged.find(" node 1 player 0 "), std::string::npos) << logged;
}

}  // namespace
}  // namespace visit

// SPDX-License-Identifier: MIT
// Visits that end otherwise than by the kick: the caller hangs up, the
// program is told to terminate, or the start-up finds a file missing.
#include <signal.h>

#include "visit_fixture.h"

namespace visit {
namespace {

TEST_F(VisitTest, CallerHangsUpAtTheMenu) {
  std::string tty = StartCaller();
  MakeKesh("--remote " + Quote(drop_) + " --device " + Quote(tty));
  StartDoor();
  EnterAndBuyHampster(caller_);
  caller_.Kill();  // the caller's side of the line goes away
  EXPECT_EQ(sysop_.WaitForExit(), 0) << sysop_.Screen();
  EXPECT_NE(sysop_.Screen().find("Carrier Dropped, returning to BBS."), std::string::npos) << sysop_.Screen();
  ExpectSavedAndUnlocked(AfterHampster());
}

// A second signal while the exit handlers run (the write-back waits out its
// own lock for about half a second) must not cut them short.
TEST_F(VisitTest, TerminateSignalsAtTheMenuSaveThePurchase) {
  MakeKesh();
  StartDoor();
  ASSERT_TRUE(sysop_.WaitFor("Please enter your name below")) << sysop_.Screen();
  sysop_.Keys("Enter");
  EnterAndBuyHampster(sysop_);
  int pid = sysop_.ProgramPid();
  ASSERT_GT(pid, 1);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  ::kill(pid, SIGTERM);  // the program may be gone already
  EXPECT_EQ(sysop_.WaitForExit(), 0) << sysop_.Screen();
  ExpectSavedAndUnlocked(AfterHampster());
}

TEST_F(VisitTest, StartUpFailures) {
  struct Case {
    const char* name;
    bool remote;          // a caller named by a DOOR.SYS
    const char* removed;  // file removed from the sample
    // Shown on the sysop's screen ("" for nothing): the text, then, when
    // there is more, the KESH directory's path and the rest. Before the
    // control file says where the caller is, a controlling terminal on
    // standard input may be the caller's: nothing is drawn.
    const char* text;
    const char* afterPath;
    int exitCode;
  };
  const Case cases[] = {
      {"node control file", false, "kesh/node1.dat", "", nullptr, 0},
      {"drop file", true, "bbs/DOOR.SYS", "ERROR: Cannot load DOOR.SYS", nullptr, 0},
      {"node information file", false, "kesh/info.1", "", nullptr, 2},
      {"player file", false, "kesh/player.dat", "", "player.dat does not exist!", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(kesh_);
    fs::remove_all(drop_);
    MakeKesh(c.remote ? "--remote " + Quote(drop_) + " --device /dev/null" : "");
    fs::remove(dir_ + "/" + c.removed);
    StartDoor();
    if (!c.remote && std::string(c.removed) != "kesh/node1.dat") {  // the local logon comes first
      ASSERT_TRUE(sysop_.WaitFor("Please enter your name below")) << sysop_.Screen();
      sysop_.Keys("Enter");
    }
    EXPECT_EQ(sysop_.WaitForExit(30), c.exitCode) << sysop_.Screen();
    const std::string text = c.text + (c.afterPath ? kesh_ + c.afterPath : std::string());
    if (!text.empty()) {
      // The path may run over the end of a row.
      EXPECT_NE(sysop_.Text().find(text), std::string::npos) << text << "\n" << sysop_.Screen();
    }
    if (fs::exists(kesh_ + "player.dat")) {
      EXPECT_TRUE(ReadFile(kesh_ + "player.dat") == before_);
    }
    EXPECT_FALSE(fs::exists(kesh_ + "player.daX"));
  }
}

}  // namespace
}  // namespace visit

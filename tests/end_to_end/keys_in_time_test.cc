// SPDX-License-Identifier: MIT
// Keys whose bytes come apart in time, with the real program: the sysop's
// lone Esc in a tmux pane, the caller's cursor and function keys and a late
// terminal answer on the caller's line (a pseudo-terminal the test holds),
// and the inactivity notice answered by a key.
#include <chrono>
#include <memory>

#include "fault_fixture.h"

namespace faults {
namespace {

class KeysInTime : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!support::BuiltPrograms().Ready()) GTEST_FAIL() << support::BuiltPrograms().missing;
    dir_ = scratch_.path();
    kesh_ = dir_ + "/kesh/";
    std::string why;
    ASSERT_TRUE(MakeSample(kesh_, "--remote " + Quote(dir_ + "/bbs") + " --device " + Quote(line_.Device()), &why))
        << why;
  }
  // The door with the sysop's terminal in a tmux pane.
  void StartWithSysop() {
    ASSERT_TRUE(sysop_.Start(Quote(support::BuiltPrograms().binary) + " 1 " + Quote(kesh_)));
  }
  // The door with no terminal of the sysop's.
  void StartAlone() {
    DoorProcess::Options options;
    options.cwd = dir_;
    options.args = {support::BuiltPrograms().binary, "1", kesh_};
    door_ = std::make_unique<DoorProcess>(options);
  }
  int ExitCode() { return door_ ? door_->WaitForExit() : sysop_.WaitForExit(); }
  // Nothing new reaches the caller for this long (the keys just sent were
  // taken as no answer).
  bool Quiet(int ms) {
    const std::string before = line_.Text();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return line_.Text() == before;
  }
  // Walks the caller to the shop's menu.
  void ToMenu() {
    std::string why;
    ASSERT_TRUE(Walk(line_, kToMenu, why)) << why;
  }

  ScratchDir scratch_{"zz_keys_in_time"};
  std::string dir_, kesh_;
  CallerLine line_;
  support::TmuxPane sysop_{scratch_.path()};
  std::unique_ptr<DoorProcess> door_;
};

// A lone Esc at the sysop's terminal answers "Shall you enter?" (turned
// back) at once, and an F10 pressed right after it is F10: the caller is
// ejected at the pause that follows.
TEST_F(KeysInTime, SysopsEscAnswersThePromptAndF10AfterItEjects) {
  StartWithSysop();
  ASSERT_TRUE(line_.WaitFor("Shall you enter? [N]:")) << line_.Text();
  ASSERT_TRUE(sysop_.WaitFor("Shall you enter? [N]:")) << sysop_.Screen();
  sysop_.Keys("Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  sysop_.Keys("F10");
  EXPECT_TRUE(line_.WaitFor("You turn, and run back to the realm.", 3)) << line_.Text();
  EXPECT_TRUE(line_.WaitFor("The SYSOP has terminated the game", 5)) << line_.Text();
  EXPECT_EQ(ExitCode(), 0) << sysop_.Screen();
}

// The sysop's Esc ends a chat; the shop's menu then gets the chat's key and
// the visit ends with the kick.
TEST_F(KeysInTime, SysopsEscEndsAChat) {
  StartWithSysop();
  ToMenu();
  ASSERT_TRUE(sysop_.WaitFor("What do you wish to do?")) << sysop_.Screen();
  sysop_.Keys("F2");
  ASSERT_TRUE(line_.WaitFor("[ESC] to exit.")) << line_.Text();
  sysop_.Type("hello");
  ASSERT_TRUE(line_.WaitFor("hello")) << line_.Text();
  sysop_.Keys("Escape");
  EXPECT_TRUE(line_.WaitFor("You kick Rahkar", 3)) << line_.Text();
  EXPECT_EQ(ExitCode(), 0) << sysop_.Screen();
}

// The caller's cursor and function keys are one key each, which the shop's
// pauses and menu take as no answer: neither the pause ends nor the menu
// kicks; the next plain key does what it always did.
TEST_F(KeysInTime, CallersArrowAtTheMoreAndTheMenuIsNoAnswer) {
  StartAlone();
  std::string why;
  ASSERT_TRUE(Walk(line_, {kToMenu[0], kToMenu[1], kToMenu[2]}, why)) << why;
  line_.Send("\x1b[A");
  EXPECT_TRUE(Quiet(800)) << "an arrow answered <MORE>:\n" << line_.Text();
  line_.Send(" ");
  ASSERT_TRUE(line_.WaitFor("What do you wish to do? [K]:")) << line_.Text();
  line_.Send("\x1b[B");
  line_.Send("\x1bOP");
  line_.Send("\x1b[21~");  // the caller's F10 is no sysop key
  EXPECT_TRUE(Quiet(800)) << "a key of the caller's answered the menu:\n" << line_.Text();
  line_.Send("k");
  EXPECT_TRUE(line_.WaitFor("You kick Rahkar")) << line_.Text();
  EXPECT_EQ(ExitCode(), 0);
}

// The start-up's position request answered late, in two pieces 80 ms apart
// (a slow line), then the caller's Y: the answer is no key, and Y enters.
TEST_F(KeysInTime, LatePositionAnswerInTwoPiecesIsNoKey) {
  StartAlone();
  ASSERT_TRUE(line_.WaitFor("Shall you enter? [N]:")) << line_.Text();
  line_.Send("\x1b[2");
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  line_.Send("4;1R");
  line_.Send("Y");
  EXPECT_TRUE(line_.WaitFor("As you enter the building")) << line_.Text();
  EXPECT_EQ(line_.Text().find("4;1R"), std::string::npos) << line_.Text();
  line_.HangUp();
  EXPECT_EQ(ExitCode(), 0);
}

// The inactivity notice at the menu answered by a key: the visit stays at
// the menu, which goes on waiting (the notice comes again once the caller is
// idle again) instead of taking the key for the kick.
TEST_F(KeysInTime, InactivityNoticeAnsweredAtTheMenuKeepsTheVisit) {
  std::ofstream(kesh_ + "node1.dat", std::ios::app | std::ios::binary) << "INACTIVITY 31\r\n";
  StartAlone();
  ToMenu();
  ASSERT_TRUE(line_.WaitFor("(*** Press a key: you will be returned to the BBS in 30 seconds ***)")) << line_.Text();
  line_.Send(" ");
  EXPECT_TRUE(line_.WaitFor("(*** Press a key: you will be returned to the BBS in 30 seconds ***)", 10))
      << line_.Text();
  EXPECT_EQ(line_.Text().find("You kick"), std::string::npos) << line_.Text();
  line_.HangUp();
  EXPECT_EQ(ExitCode(), 0);
}

}  // namespace
}  // namespace faults

// SPDX-License-Identifier: MIT
// The sysop's status line, the time limit it watches and the function keys,
// on the in-memory console with the test clock, in a local session.
#include "doorkit/door/status_line.h"

#include <string>

#include "door_io_fixture.h"
#include "doorkit/platform/test_hooks.h"

using namespace doorkit;

namespace {

const std::string kBar(1, static_cast<char>(0xB3));
const std::string kHelp = " F1=Help Toggle " + kBar + " F2=Chat " + kBar + " F7=+5Min " + kBar + " F8=-5Min " + kBar +
                          " F10=Eject " + kBar;

// A local session as the door start and the shop leave it, started at noon.
class StatusLineTest : public DoorIoTest {
 protected:
  void SetUp() override {
    DoorIoTest::SetUp();
    UseStatusLine(10);
    Door.LastName = "WRENFIELD";
    Door.DoorTitle = "The Zez Erad";
    Door.NodeNumber = 2;
  }

  // The session, begun at noon, has run to 12:minute:second.
  void At(int minute, int second) {
    UseTestClock({12, minute, second, 0});
    Door.StartMs = MonotonicMs() - (minute * 60 + second) * 1000LL;
  }
  std::string Clock() { return Row(25).size() >= 73 ? Row(25).substr(73) : ""; }
  // Runs the operation; true when it stopped the program (with exit code 0).
  template <typename F>
  bool Stops(F operation) {
    int code = StopCode(operation);
    if (code < 0) return false;
    EXPECT_EQ(code, 0);
    return true;
  }
};

TEST_F(StatusLineTest, DrawsCallerTitleAndClockAndPutsTheScreenBack) {
  ConsoleGotoXY(5, 7);
  ConsoleSetForeground(3);
  Door.LocalFore = 3;
  At(3, 20);
  UpdateStatusLine();

  std::string row = Row(25);
  EXPECT_EQ(row.substr(0, 13), "ODA WRENFIELD");
  const std::string title = "The Zez Erad - Node 2";
  EXPECT_EQ(row.find(title), static_cast<std::size_t>(40 - static_cast<int>(title.size()) / 2 - 1));
  EXPECT_EQ(Clock(), "6:40");
  EXPECT_EQ(LocalScreen().cells[24][0].attr, 0x1E);  // 14 on 1
  EXPECT_EQ(LocalScreen().cells[24][73].attr, 0x1E);

  // The session's screen is as it was: cursor, colour, window.
  EXPECT_EQ(ConsoleWhereX(), 5);
  EXPECT_EQ(ConsoleWhereY(), 7);
  EXPECT_EQ(LocalScreen().attr, 0x03);
  EXPECT_EQ(Door.LocalFore, 3);
  EXPECT_EQ(Door.LocalBack, 0);
  EXPECT_EQ(LocalScreen().winBottom, 24);
  EXPECT_TRUE(LocalScreen().cursorVisible);
  EXPECT_EQ(Door.StatusRedraw, 0);
}

// Within the second the clock shows, the key wait's look at the status line
// leaves the screen untouched (the view then has nothing to draw); what the
// status frame puts back (colours the ANSI interpreter set, a hidden cursor,
// the whole screen as the window) it still puts back.
TEST_F(StatusLineTest, WithinTheSecondShownTheScreenIsLeftAlone) {
  At(3, 20);
  UpdateStatusLine();
  const std::uint64_t drawn = LocalScreen().generation;
  UpdateStatusLine();
  EXPECT_EQ(LocalScreen().generation, drawn);

  struct Case {
    const char* name;
    void (*disturb)();
  } cases[] = {
      {"a colour the ANSI interpreter set", [] { ConsoleSetForeground(12); }},
      {"a hidden cursor", [] { ConsoleSetCursorVisible(false); }},
      {"the whole screen as the window", [] { ConsoleWindow(1, 1, 80, 25); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.disturb();
    UpdateStatusLine();
    EXPECT_EQ(LocalScreen().attr, 0x07);
    EXPECT_TRUE(LocalScreen().cursorVisible);
    EXPECT_EQ(LocalScreen().winBottom, 24);
    EXPECT_EQ(Clock(), "6:40");
  }

  const std::uint64_t before = LocalScreen().generation;
  At(3, 21);
  UpdateStatusLine();
  EXPECT_NE(LocalScreen().generation, before);
  EXPECT_EQ(Clock(), "6:39");
}

TEST_F(StatusLineTest, TheClockCountsDownTheCallersTime) {
  struct Case {
    int minute, second;
    int adjust;
    const char* shown;
  };
  const Case cases[] = {
      {0, 0, 0, "10:00"}, {3, 20, 0, "6:40"}, {4, 0, 0, "6:00"},
      {9, 59, 0, "0:01"}, {3, 20, 5, "11:40"}, {8, 0, -5, "-3:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Door.SysopTimeAdjust = static_cast<std::int16_t>(c.adjust);
    Door.EnforceTimeLimit = c.adjust < 0 ? 0 : 1;
    Door.ClockShown = 999;
    At(c.minute, c.second);
    UpdateStatusLine();
    EXPECT_EQ(Clock(), c.shown);
  }
}

TEST_F(StatusLineTest, ATitleOfFortyCharactersStartsAtColumnTwenty) {
  Door.DoorTitle = std::string(31, 'T');  // with " - Node 2": 40 characters
  UpdateStatusLine();
  EXPECT_EQ(Row(25).find('T'), 19u);
  EXPECT_EQ(Row(25).substr(19, 40), std::string(31, 'T') + " - Node 2");
}

TEST_F(StatusLineTest, TheTimeLimitEndsTheSession) {
  for (bool withText : {false, true}) {
    SCOPED_TRACE(withText ? "with a time-out text" : "without a time-out text");
    ResetConsoleForTests();
    ConsoleWindow(1, 1, 80, 24);
    ConsoleWriteLine("Rahkar eyes you.");
    Door.TimeExpired = 0;
    Door.StatusRedraw = 1;
    Door.TimeoutText = withText ? "time" : "";
    At(9, 59);
    UpdateStatusLine();  // the last second: still there
    EXPECT_EQ(Door.TimeExpired, 0);
    At(10, 0);
    EXPECT_TRUE(Stops(UpdateStatusLine));
    EXPECT_EQ(Door.TimeExpired, 1);
    // The notice goes where the session's text goes, not over the status row.
    EXPECT_EQ(Row(1), "Rahkar eyes you.");
    EXPECT_EQ(Row(2), withText ? "(*** Time limit exceeded ***)" : "");
    EXPECT_EQ(ConsoleWhereY(), withText ? 4 : 3);
    EXPECT_EQ(Row(25).substr(0, 13), "ODA WRENFIELD");
  }
}

TEST_F(StatusLineTest, FunctionKeysThroughTheKeyWait) {
  // F7 and F8 change the allowance by five minutes; the key wait goes on.
  PushTestKeys(FunctionKey(7) + FunctionKey(7) + FunctionKey(8) + "x");
  EXPECT_EQ(DoorReadKey(), 'x');
  EXPECT_EQ(Door.SysopTimeAdjust, 5);

  // Keys that are not F1-F10 and the idle F-keys are swallowed too.
  PushTestKeys(FunctionKey(3) + FunctionKey(9) + std::string(1, '\0') + "H" + "y");
  EXPECT_EQ(DoorReadKey(), 'y');
  EXPECT_EQ(Door.SysopTimeAdjust, 5);
  EXPECT_EQ(Row(25).substr(0, 13), "ODA WRENFIELD");
}

TEST_F(StatusLineTest, TakingTimeBelowZeroEjectsAtTheNextUpdate) {
  Door.MinutesAllowed = 12;
  UpdateStatusLine();
  std::uint8_t key = 'k';
  for (int i = 0; i < 3; ++i) SysopKey(8, key);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(Door.SysopTimeAdjust, -15);
  EXPECT_TRUE(Stops(UpdateStatusLine));
  EXPECT_EQ(Door.TimeExpired, 1);
}

TEST_F(StatusLineTest, F1TogglesTheHelpAndPutsCallerAndTitleBack) {
  UpdateStatusLine();
  const std::string status = Row(25);

  PushTestKeys(FunctionKey(1) + "a");
  EXPECT_EQ(DoorReadKey(), 'a');
  EXPECT_EQ(kHelp.size(), 61u);
  EXPECT_EQ(Row(25).substr(0, 61), kHelp);
  EXPECT_EQ(Door.HelpLineShown, 1);
  UpdateStatusLine();  // the help stays; the clock comes back
  EXPECT_EQ(Row(25).substr(0, 61), kHelp);
  EXPECT_EQ(Clock(), "10:00");

  PushTestKeys(FunctionKey(1) + "b");
  EXPECT_EQ(DoorReadKey(), 'b');  // the wait's next update redraws
  UpdateStatusLine();
  EXPECT_EQ(Door.HelpLineShown, 0);
  EXPECT_EQ(Row(25), status);
}

TEST_F(StatusLineTest, WithTheStatusLineOffNothingWatchesTheTime) {
  Door.StatusLine = 0;
  At(30, 0);  // long past the limit
  PushTestKeys("z");
  EXPECT_EQ(DoorReadKey(), 'z');
  EXPECT_EQ(Door.TimeExpired, 0);
  EXPECT_EQ(Row(25), "");

  PushTestKeys(FunctionKey(1) + "z");
  EXPECT_EQ(DoorReadKey(), 'z');
  EXPECT_EQ(Row(25).substr(0, 61), kHelp);
}

TEST_F(StatusLineTest, F10EjectsTheCaller) {
  ConsoleWriteLine("Welcome to the shop.");
  PushTestKeys(FunctionKey(10));
  EXPECT_TRUE(Stops(DoorReadKey));
  EXPECT_EQ(Row(1), "Welcome to the shop.");
  EXPECT_EQ(Row(4), "The SYSOP has terminated the game and is returning you to the BBS!");
  EXPECT_EQ(LocalScreen().cells[3][0].attr & 0x0F, 15);
  EXPECT_EQ(Door.TimeExpired, 0);
}

TEST_F(StatusLineTest, F2IsIgnoredDuringAChat) {
  Door.ChatActive = 1;
  std::uint8_t key = 'q';
  SysopKey(2, key);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(Door.ChatHappened, 0);
  EXPECT_EQ(Row(19), "");
}

}  // namespace

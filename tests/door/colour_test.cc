// SPDX-License-Identifier: MIT
// Colour and cursor changes: the sequences the caller receives byte for
// byte, and the same change on the local screen.
#include "doorkit/door/colour.h"

#include <functional>
#include <vector>

#include "door_io_fixture.h"

using namespace doorkit;

namespace {

class ColourTest : public DoorIoTest {};

struct Step {
  std::function<void()> op;
  std::string sent;
};

struct Scenario {
  const char* name;
  std::vector<Step> steps;
};

// Every scenario starts from 7 on 0.
TEST_F(ColourTest, WorkedSequencesByteForByte) {
  const std::vector<Scenario> scenarios = {
      {"bright then plain",
       {{[] { DoorSetForeground(14); }, Esc("[1;33m")}, {[] { DoorSetForeground(3); }, Esc("[0;36m")}}},
      {"reset repeats the blue background",
       {{[] { DoorSetBackground(1); }, Esc("[44m")},
        {[] { DoorSetForeground(14); }, Esc("[1;33m")},
        {[] { DoorSetForeground(3); }, Esc("[0;36;44m")}}},
      {"colour with the same background", {{[] { DoorSetColour(15, 0); }, Esc("[1;37m")}}},
      {"both then back to grey on black",
       {{[] { DoorSetColour(0, 6); }, Esc("[30;43m")}, {[] { DoorSetColour(7, 0); }, Esc("[0m")}}},
      {"blinking",
       {{[] { DoorSetForeground(26); }, Esc("[1;5;32m")}, {[] { DoorSetForeground(18); }, Esc("[0;5;32m")}}},
      {"background back to black under grey",
       {{[] { DoorSetBackground(4); }, Esc("[41m")}, {[] { DoorSetBackground(0); }, Esc("[0m")}}},
      {"cursor", {{[] { DoorGotoXY(1, 19); }, Esc("[19;1f")}, {[] { DoorGotoXY(40, 12); }, Esc("[12;40f")}}},
  };
  OpenRemote();
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    Door.RemoteFore = 7;
    Door.RemoteBack = 0;
    for (const Step& step : s.steps) {
      step.op();
      EXPECT_EQ(Line().Read(step.sent.size()), step.sent);
    }
  }
  EXPECT_EQ(Line().ReadAvailable(), "");
}

// The attribute prefix by class of the new foreground (rows) and the current
// one (columns); a reset in it repeats a background other than black.
TEST_F(ColourTest, PrefixTable) {
  const char* prefix[4][4] = {
      {"", "0;", "0;", "0;"},
      {"1;", "", "0;1;", "0;1;"},
      {"5;", "0;5;", "", "0;5;"},
      {"1;5;", "5;", "1;", ""},
  };
  OpenRemote();
  for (int next = 0; next < 4; ++next) {
    for (int current = 0; current < 4; ++current) {
      for (int back : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "class " << next << " from " << current << " on " << back);
        std::string p = prefix[next][current];
        bool reset = p.starts_with("0;");
        // Foreground: green (ANSI 32) of the new class, from red of the old.
        Door.RemoteFore = static_cast<std::uint8_t>(current * 8 + 4);
        Door.RemoteBack = static_cast<std::uint8_t>(back);
        DoorSetForeground(next * 8 + 2);
        std::string want = Esc("[" + p + "32" + (reset && back ? ";44" : "") + "m");
        EXPECT_EQ(Line().Read(want.size()), want);
        EXPECT_EQ(Door.RemoteFore, next * 8 + 2);

        // Both changed: the background (cyan, 46) goes along unless a reset
        // has made it black already.
        Door.RemoteFore = static_cast<std::uint8_t>(current * 8 + 4);
        Door.RemoteBack = 1;
        int newBack = back ? 3 : 0;
        DoorSetColour(next * 8 + 2, newBack);
        want = Esc("[" + p + "32" + (reset && newBack == 0 ? "" : newBack ? ";46" : ";40") + "m");
        EXPECT_EQ(Line().Read(want.size()), want);
        EXPECT_EQ(Door.RemoteBack, newBack);
      }
    }
  }
}

TEST_F(ColourTest, NothingChangesSendNothing) {
  OpenRemote();
  Door.RemoteFore = 14;
  Door.RemoteBack = 1;
  ConsoleSetForeground(14);
  ConsoleSetBackground(1);
  Door.LocalFore = 14;
  Door.LocalBack = 1;
  DoorSetForeground(32);
  DoorSetBackground(8);
  DoorSetColour(32, 0);
  DoorSetColour(3, 8);
  DoorSetForeground(-1);
  // Repeating the current colour, even after the local screen was cleared.
  ConsoleClearWindow();
  DoorSetForeground(14);
  DoorSetBackground(1);
  DoorSetColour(14, 1);
  EXPECT_EQ(Line().ReadAvailable(), "");
  EXPECT_EQ(Door.RemoteFore, 14);
  EXPECT_EQ(Door.RemoteBack, 1);
  EXPECT_EQ(Door.LocalFore, 14);
  EXPECT_EQ(Fore(), 14);
  EXPECT_EQ(Back(), 1);
}

// A local session sends nothing, even with a line open, yet the remembered
// remote colours follow every call.
TEST_F(ColourTest, LocalSessionRemembersButSendsNothing) {
  OpenRemote();
  Door.LocalMode = 1;
  DoorSetForeground(26);
  DoorSetBackground(3);
  DoorSetColour(9, 5);
  DoorGotoXY(4, 6);
  EXPECT_EQ(Line().ReadAvailable(), "");
  EXPECT_EQ(Door.RemoteFore, 9);
  EXPECT_EQ(Door.RemoteBack, 5);
  EXPECT_EQ(Fore(), 9);
  EXPECT_EQ(Back(), 5);
  EXPECT_EQ(ConsoleWhereX(), 4);
  EXPECT_EQ(ConsoleWhereY(), 6);
  EXPECT_EQ(Door.LineCounter, 6);
}

TEST_F(ColourTest, LocalScreenFollowsUnlessOffOrMono) {
  DoorSetForeground(26);  // 16-31 blink
  EXPECT_EQ(Fore(), 10);
  EXPECT_TRUE(Blink());
  EXPECT_EQ(Door.LocalFore, 26);
  DoorSetBackground(6);
  EXPECT_EQ(Back(), 6);

  // MONO: only the remembered values change.
  Door.LocalColour = 0;
  DoorSetColour(12, 2);
  EXPECT_EQ(Fore(), 10);
  EXPECT_EQ(Back(), 6);
  EXPECT_EQ(Door.LocalFore, 12);
  EXPECT_EQ(Door.LocalBack, 2);

  // Local screen off: the local side is not touched at all.
  Door.LocalColour = 1;
  Door.LocalScreenOff = 1;
  DoorSetColour(1, 7);
  DoorSetForeground(4);
  EXPECT_EQ(Door.LocalFore, 12);
  EXPECT_EQ(Door.LocalBack, 2);
  EXPECT_EQ(Door.RemoteFore, 4);
  EXPECT_EQ(Door.RemoteBack, 7);
}

// A cursor move outside the window is ignored locally but still sent, also
// with the local screen off; the line count follows the row.
TEST_F(ColourTest, GotoOutsideTheWindow) {
  OpenRemote();
  Door.LocalScreenOff = 1;
  ConsoleGotoXY(3, 3);
  DoorGotoXY(81, 25);
  const std::string want = Esc("[25;81f");
  EXPECT_EQ(Line().Read(want.size()), want);
  EXPECT_EQ(ConsoleWhereX(), 3);
  EXPECT_EQ(ConsoleWhereY(), 3);
  EXPECT_EQ(Door.LineCounter, 25);
}

}  // namespace

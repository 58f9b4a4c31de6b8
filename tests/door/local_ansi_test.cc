// SPDX-License-Identifier: MIT
// The local ANSI interpreter on the in-memory console: colours, cursor
// moves, clearing, tabs, and sequences split, abandoned or cut short.
#include "doorkit/door/local_ansi.h"

#include <algorithm>
#include <vector>

#include "door_io_fixture.h"
#include "doorkit/door/test_hooks.h"
#include "doorkit/platform/test_hooks.h"

using namespace doorkit;

namespace {

class LocalAnsiTest : public DoorIoTest {
 protected:
  // Feeds the pieces one call each, as separate door texts.
  static void Feed(const std::vector<std::string>& pieces) {
    for (const std::string& p : pieces) LocalWriteAnsi(p);
  }
};

struct ColourCase {
  const char* name;
  std::vector<std::string> pieces;
  int fore, back;
  bool blink;
};

TEST_F(LocalAnsiTest, ColourRules) {
  const std::vector<ColourCase> cases = {
      {"bold yellow after reset", {Esc("[0m"), Esc("[1;33m")}, 14, 0, false},
      {"reset with a background", {Esc("[0;44m")}, 7, 1, false},
      {"blink keeps the colour", {Esc("[32m"), Esc("[5m")}, 2, 0, true},
      {"J without a number", {Esc("[32m"), Esc("[J")}, 10, 0, false},
      {"m without a number", {Esc("[32m"), Esc("[m")}, 10, 0, false},
      {"three digits are 12 and 3", {Esc("[32m"), Esc("[123m")}, 10, 0, false},
      {"2J changes no colour", {Esc("[32m"), Esc("[2J")}, 2, 0, false},
      {"reset then bold", {Esc("[32m"), Esc("[0;1m")}, 15, 0, false},
      {"bold survives into the next sequence", {Esc("[1m"), Esc("[34m")}, 9, 0, false},
      {"foreground after reset clears the background", {Esc("[44m"), Esc("[0;31m")}, 4, 0, false},
      {"bold blinking background only", {Esc("[1;5;36m"), Esc("[41m")}, 11, 4, true},
      {"split over two texts", {Esc("[1;3"), "1m"}, 12, 0, false},
      {"carriage return abandons", {Esc("[1\r"), Esc("[32m")}, 2, 0, false},
      {"ESC x turns bold off", {Esc("[1m"), Esc("x"), Esc("[32m")}, 2, 0, false},
      {"ESC inside a sequence starts afresh", {Esc("[1;"), Esc("[32m")}, 2, 0, false},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetConsoleForTests();
    ResetLocalAnsiForTests();
    Feed(c.pieces);
    EXPECT_EQ(Fore(), c.fore);
    EXPECT_EQ(Back(), c.back);
    EXPECT_EQ(Blink(), c.blink);
  }
}

// What the sequences leave on the screen: nothing of their own, the ESC
// glyph of a lone ESC, and the text of a sequence ended by 0Eh.
TEST_F(LocalAnsiTest, WhatIsDrawn) {
  LocalWriteAnsi("a" + Esc("[1;31m") + "b" + Esc("[1\r") + "c");
  EXPECT_EQ(Row(1), "abc");
  LocalWriteAnsi(Esc("xy"));
  EXPECT_EQ(Row(1), "abc\x1by");
  ConsoleGotoXY(1, 2);
  LocalWriteAnsi(Esc("[5\x0e") + "z");
  EXPECT_EQ(Row(2), "[5\x0e");
  EXPECT_EQ(Row(3), "z");
  // 2J and a form feed clear the window and home the cursor; J alone does not.
  LocalWriteAnsi(Esc("[J"));
  EXPECT_EQ(Row(1), "abc\x1by");
  LocalWriteAnsi(Esc("[2J"));
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(ConsoleWhereY(), 1);
  LocalWriteAnsi("q\x0c");
  EXPECT_EQ(Row(1), "");
  // Clear to end of line, either case.
  LocalWriteAnsi("abcdef" + Esc("[3D") + Esc("[K") + "\r\nabcdef" + Esc("[4D") + Esc("[k"));
  EXPECT_EQ(Row(1), "abc");
  EXPECT_EQ(Row(2), "ab");
}

struct MoveCase {
  const char* name;
  int fromX, fromY;
  std::string sequence;
  int toX, toY;
};

TEST_F(LocalAnsiTest, CursorMoves) {
  const std::vector<MoveCase> cases = {
      {"H with both", 1, 1, "[12;40H", 40, 12},
      {"f with both", 1, 1, "[3;7f", 7, 3},
      {"H alone", 30, 9, "[H", 1, 1},
      {"column only", 30, 9, "[;5H", 5, 1},
      {"row only", 30, 9, "[7H", 1, 7},
      {"outside the window", 30, 9, "[25;1H", 30, 9},
      {"up too far", 5, 3, "[5A", 5, 3},
      {"up to row 1", 5, 6, "[5A", 5, 1},
      {"up one without a count", 5, 6, "[A", 5, 5},
      {"down", 5, 6, "[2B", 5, 8},
      {"right", 5, 6, "[10C", 15, 6},
      {"right past 80", 75, 6, "[6C", 75, 6},
      {"left", 15, 6, "[4D", 11, 6},
      {"left past 1", 3, 6, "[3D", 3, 6},
      {"restore before any save", 12, 7, "[u", 12, 7},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetLocalAnsiForTests();
    ConsoleGotoXY(c.fromX, c.fromY);
    LocalWriteAnsi(Esc(c.sequence));
    EXPECT_EQ(ConsoleWhereX(), c.toX);
    EXPECT_EQ(ConsoleWhereY(), c.toY);
  }
  ConsoleGotoXY(20, 4);
  LocalWriteAnsi(Esc("[s") + "moved" + Esc("[10;10H") + Esc("[u") + "X");
  EXPECT_EQ(Row(4).substr(19), "Xoved");
}

TEST_F(LocalAnsiTest, Tabs) {
  ConsoleGotoXY(8, 1);
  LocalWriteAnsi("\t.");
  EXPECT_EQ(Row(1), std::string(15, ' ') + ".");
  ConsoleGotoXY(80, 2);
  LocalWriteAnsi("\t.");
  EXPECT_EQ(Row(3), std::string(7, ' ') + ".");
  // A tab inside a sequence is acted on and does not end it.
  ConsoleGotoXY(1, 5);
  LocalWriteAnsi(Esc("[1;\t31m") + "r");
  EXPECT_EQ(Row(5), std::string(7, ' ') + "r");
  EXPECT_EQ(Fore(), 12);
}

// The collected text holds at most 255 characters (the ESC not counted):
// past that the characters are dropped and the sequence is read by its
// last stored one. One write takes at most 255 characters.
TEST_F(LocalAnsiTest, LongSequences) {
  const struct {
    int length;  // of "[;;...;32m"
    bool applied;
  } cases[] = {{254, true}, {255, true}, {256, false}, {300, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    LocalWriteAnsi(Esc("[37m"));
    ASSERT_EQ(Fore(), 7);
    LocalWriteAnsi(Esc("["));
    for (int i = 0; i < c.length - 4; ++i) LocalWriteAnsi(";");
    LocalWriteAnsi("32m");  // when dropped, the m still ends the sequence
    EXPECT_EQ(Fore(), c.applied ? 2 : 7);
  }
  LocalWriteAnsi("after");
  EXPECT_EQ(Row(1), "after");

  ConsoleClearWindow();
  ConsoleGotoXY(1, 1);
  LocalWriteAnsi(std::string(300, 'x'));
  const std::string shown = support::ScreenText();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 'x'), 255);
}

// Any bytes at all only ever change cells, and the cursor stays inside the
// window.
TEST_F(LocalAnsiTest, ArbitraryBytesStayInTheScreenModel) {
  std::string all;
  for (int round = 0; round < 4; ++round)
    for (int b = 0; b < 256; ++b) all += static_cast<char>((b * 37 + round * 11) & 0xFF);
  for (std::size_t at = 0; at < all.size(); at += 7) {
    LocalWriteAnsi(std::string_view(all).substr(at, 7));
    const TextScreen& s = LocalScreen();
    ASSERT_GE(s.cursorX, s.winLeft);
    ASSERT_LE(s.cursorX, s.winRight);
    ASSERT_GE(s.cursorY, s.winTop);
    ASSERT_LE(s.cursorY, s.winBottom);
  }
}

TEST_F(LocalAnsiTest, CursorAndAdapter) {
  EXPECT_EQ(VideoAdapterType(), 3);
  EXPECT_EQ(CharacterHeight(), 16);
  CursorHide();
  EXPECT_FALSE(LocalScreen().cursorVisible);
  CursorShow();
  EXPECT_TRUE(LocalScreen().cursorVisible);
}

}  // namespace

// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "doorkit/platform/console.h"
#include "doorkit/platform/test_hooks.h"
#include "support/console_text.h"

using namespace doorkit;

namespace {

// Drives the text console through its public calls and checks the screen cells, cursor and
// attributes that result. The console is one state shared by the whole process, so the fixture
// resets it before each test, and the steps within a test build on each other. Row and Cell look
// at the screen itself, while the cursor calls count from the window's corner.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetConsoleForTests(); }
  static std::string Row(int row) { return support::Row(row); }
  // Takes 1-based screen positions, column first; the array is 0-based with the row first.
  static const ScreenCell& Cell(int x, int y) { return LocalScreen().cells[y - 1][x - 1]; }
};

TEST_F(ConsoleTest, ControlCharacters) {
  ConsoleWrite("abc\rX");  // CR: column 1, same row
  EXPECT_EQ(Row(1), "Xbc");
  // After X the cursor is in column 2, so Y lands there and column 1 stays blank.
  ConsoleWrite("\nY");     // LF: one row down, same column
  EXPECT_EQ(Row(2), " Y");
  ConsoleWrite("\b\bZ");   // BS: left within the row, no erase, not past column 1
  EXPECT_EQ(Row(2), "ZY");
  ConsoleWrite("\b\b\b\bW");
  EXPECT_EQ(Row(2), "WY");
  std::uint64_t bells = LocalScreen().bells;
  ConsoleWrite("\a");      // BEL rings, nothing stored, cursor stays
  EXPECT_EQ(LocalScreen().bells, bells + 1);
  EXPECT_EQ(Row(2), "WY");
  EXPECT_EQ(ConsoleWhereX(), 2);
  ConsoleWriteLine("end");
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 3);
}

TEST_F(ConsoleTest, WrapsAtTheRightEdgeAtOnce) {
  ConsoleWrite(std::string(79, '.'));
  ConsoleWrite("R");
  EXPECT_EQ(ConsoleRowText(1).back(), 'R');
  EXPECT_EQ(ConsoleWhereX(), 1);  // the cursor moves on as soon as column 80 is written
  EXPECT_EQ(ConsoleWhereY(), 2);
  ConsoleWrite("n");
  EXPECT_EQ(Row(2), "n");
}

TEST_F(ConsoleTest, ScrollsInsideTheWindowOnly) {
  ConsoleGotoXY(1, 25);
  ConsoleWrite("status");
  ConsoleWindow(1, 1, 80, 24);
  for (int i = 1; i <= 24; ++i) ConsoleWriteLine("line " + std::to_string(i));
  EXPECT_EQ(Row(1), "line 2");
  EXPECT_EQ(Row(23), "line 24");
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(Row(25), "status");  // outside the window
  EXPECT_EQ(ConsoleWhereY(), 24);
  // The last cell of the window wraps and scrolls as well.
  ConsoleGotoXY(80, 24);
  ConsoleWrite("!");
  EXPECT_EQ(ConsoleRowText(23).back(), '!');
  EXPECT_EQ(Row(25), "status");
}

TEST_F(ConsoleTest, WindowRelativeCursor) {
  ConsoleWindow(11, 6, 30, 10);
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 1);
  // Window column 3, row 2 is screen column 10 + 3 = 13, row 5 + 2 = 7.
  ConsoleGotoXY(3, 2);
  ConsoleWrite("x");
  EXPECT_EQ(Cell(13, 7).ch, 'x');
  EXPECT_EQ(ConsoleWhereX(), 4);
  // The window is 20 columns by 5 rows, so column 21 and row 6 are the first ones outside. A
  // refused move leaves both coordinates as they were.
  struct Outside {
    int x, y;
  } outside[] = {{0, 1}, {1, 0}, {21, 1}, {1, 6}, {-1, -1}};
  for (const Outside& o : outside) {
    ConsoleGotoXY(o.x, o.y);
    EXPECT_EQ(ConsoleWhereX(), 4) << o.x << "," << o.y;
    EXPECT_EQ(ConsoleWhereY(), 2) << o.x << "," << o.y;
  }
  // Columns 4 to 20 take exactly 17 characters.
  ConsoleWrite(std::string(17, 'w'));  // up to the window's right edge: wraps to its column 1
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 3);
  ConsoleWrite("\b");  // not past the window's left edge
  EXPECT_EQ(ConsoleWhereX(), 1);
}

TEST_F(ConsoleTest, ClearingUsesTheCurrentAttribute) {
  ConsoleWrite("keep this");
  ConsoleGotoXY(5, 1);
  ConsoleSetBackground(1);
  ConsoleClearEol();
  EXPECT_EQ(Row(1), "keep");
  EXPECT_EQ(Cell(5, 1).attr, 0x17);
  EXPECT_EQ(Cell(80, 1).attr, 0x17);
  EXPECT_EQ(Cell(4, 1).attr, 0x07);
  ConsoleWindow(1, 1, 80, 24);
  ConsoleGotoXY(1, 25);  // outside the window: ignored
  ConsoleClearWindow();
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Cell(1, 24).attr, 0x17);
  // Row 25 lies below the window, so the clear leaves its old attribute.
  EXPECT_EQ(Cell(1, 25).attr, 0x07);
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 1);
}

TEST_F(ConsoleTest, ColoursAndBlink) {
  struct Case {
    // 16 added to the foreground sets the blink bit 0x80: 18 on background 4 gives 0x80 + 0x40 + 2
    // = 0xC2. The last case shows that a plain colour takes blink off again.
    int fore;
    std::uint8_t attr;
  } cases[] = {{14, 0x4E}, {16 + 2, 0xC2}, {31, 0xCF}, {7, 0x47}};
  ConsoleSetBackground(4);
  for (const Case& c : cases) {
    ConsoleSetForeground(c.fore);
    EXPECT_EQ(LocalScreen().attr, c.attr) << c.fore;
  }
  ConsoleSetForeground(16 + 3);
  // Changing the background keeps blink and foreground: 0x80 + 0x10 + 3.
  ConsoleSetBackground(9);  // only the three low bits: 1
  EXPECT_EQ(LocalScreen().attr, 0x93);
  ConsoleWrite("c");
  EXPECT_EQ(Cell(1, 1).attr, 0x93);
}

TEST_F(ConsoleTest, EveryChangeIsSeenByTheView) {
  std::uint64_t g = LocalScreen().generation;
  ConsoleWrite("a");
  EXPECT_GT(LocalScreen().generation, g);
  g = LocalScreen().generation;
  // A cursor move alone changes no cell but must still raise the generation.
  ConsoleGotoXY(5, 5);
  EXPECT_GT(LocalScreen().generation, g);
  g = LocalScreen().generation;
  ConsoleSetCursorVisible(false);
  EXPECT_GT(LocalScreen().generation, g);
}

TEST_F(ConsoleTest, VideoModeResetsWindowAndScreen) {
  ConsoleWrite("text");
  ConsoleWindow(5, 5, 10, 10);
  ConsoleSetVideoMode(3);
  EXPECT_EQ(ConsoleVideoMode(), 3);
  EXPECT_EQ(Row(1), "");
  // Would be ignored if the 6 by 6 window were still set.
  ConsoleGotoXY(80, 25);
  EXPECT_EQ(ConsoleWhereX(), 80);
}

}  // namespace

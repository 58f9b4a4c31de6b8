// SPDX-License-Identifier: MIT
#include "doorkit/platform/console.h"
#include "doorkit/platform/test_hooks.h"

#include <algorithm>

namespace doorkit {

namespace {

// Keeps the program's text screen in memory as a grid of cells and applies text, cursor, window
// and colour operations to it. Text goes character by character through PutChar, which stores a
// cell or obeys a control, and LineFeed scrolls once the window's bottom row is reached. Window
// and cursor are held in whole-screen coordinates counted from 1, while the cell arrays count from
// 0, hence the "- 1" at each access. Operations that take effect raise the generation, so a reader
// can tell that the screen differs from what it last saw.
TextScreen gScreen;

void Changed() { ++gScreen.generation; }

// The attribute is read once: a byte store may alias it, which would have the
// loop read it again for every cell.
void BlankRow(int row, int left, int right) {
  auto& cells = gScreen.cells[row - 1];
  std::fill(cells.begin() + (left - 1), cells.begin() + right, ScreenCell{' ', gScreen.attr});
}

// Moves the window's rows up by one; the bottom row becomes blank.
void ScrollWindowUp() {
  TextScreen& s = gScreen;
  // y is the 1-based target row, so cells[y] is the row below it. Going top to bottom copies each
  // row before it is overwritten.
  for (int y = s.winTop; y < s.winBottom; ++y)
    std::copy(s.cells[y].begin() + (s.winLeft - 1), s.cells[y].begin() + s.winRight,
              s.cells[y - 1].begin() + (s.winLeft - 1));
  BlankRow(s.winBottom, s.winLeft, s.winRight);
}

// Keeps the column; a new line at the left edge needs CR as well.
void LineFeed() {
  if (gScreen.cursorY < gScreen.winBottom) {
    ++gScreen.cursorY;
  } else {
    ScrollWindowUp();
  }
}

void PutChar(char c) {
  TextScreen& s = gScreen;
  switch (c) {
    case '\r':
      s.cursorX = s.winLeft;
      return;
    case '\n':
      LineFeed();
      return;
    case '\b':
      if (s.cursorX > s.winLeft) --s.cursorX;
      return;
    case '\a':
      ++s.bells;
      return;
    default:
      break;
  }
  s.cells[s.cursorY - 1][s.cursorX - 1] = ScreenCell{static_cast<std::uint8_t>(c), s.attr};
  // The wrap happens as soon as the last column is filled: 80 characters in a full-width window
  // leave the cursor at the start of the next row, and a following CR LF then leaves an empty row.
  if (s.cursorX < s.winRight) {
    ++s.cursorX;
  } else {
    s.cursorX = s.winLeft;
    LineFeed();
  }
}

}  // namespace

TextScreen& LocalScreen() { return gScreen; }

void ConsoleWrite(std::string_view text) {
  for (char c : text) PutChar(c);
  Changed();
}

void ConsoleWriteChar(char c) {
  PutChar(c);
  Changed();
}

void ConsoleWriteLine(std::string_view text) {
  for (char c : text) PutChar(c);
  PutChar('\r');
  PutChar('\n');
  Changed();
}

void ConsoleClearWindow() {
  for (int y = gScreen.winTop; y <= gScreen.winBottom; ++y) BlankRow(y, gScreen.winLeft, gScreen.winRight);
  gScreen.cursorX = gScreen.winLeft;
  gScreen.cursorY = gScreen.winTop;
  Changed();
}

void ConsoleClearEol() {
  BlankRow(gScreen.cursorY, gScreen.cursorX, gScreen.winRight);
  Changed();
}

int ConsoleWhereX() { return gScreen.cursorX - gScreen.winLeft + 1; }
int ConsoleWhereY() { return gScreen.cursorY - gScreen.winTop + 1; }

void ConsoleGotoXY(int x, int y) {
  int ax = gScreen.winLeft + x - 1;
  int ay = gScreen.winTop + y - 1;
  // Returning before any store means an ignored move does not count as a change.
  if (x < 1 || y < 1 || ax > gScreen.winRight || ay > gScreen.winBottom) return;
  gScreen.cursorX = ax;
  gScreen.cursorY = ay;
  Changed();
}

void ConsoleWindow(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > TextScreen::kColumns || bottom > TextScreen::kRows || left > right ||
      top > bottom)
    return;
  gScreen.winLeft = left;
  gScreen.winTop = top;
  gScreen.winRight = right;
  gScreen.winBottom = bottom;
  gScreen.cursorX = left;
  gScreen.cursorY = top;
  Changed();
}

void ConsoleSetForeground(int colour) {
  int fore = colour & 0x0F;
  // Colour 20 on attribute 0x17 gives 0x94: foreground 4, blink set, background 1 kept. A colour
  // up to 15 clears blink.
  int blink = colour > 15 ? 0x80 : 0;
  gScreen.attr = static_cast<std::uint8_t>((gScreen.attr & 0x70) | fore | blink);
  Changed();
}

void ConsoleSetBackground(int colour) {
  // The mask 0x8F keeps blink and foreground.
  gScreen.attr = static_cast<std::uint8_t>((gScreen.attr & 0x8F) | ((colour & 0x07) << 4));
  Changed();
}

void ConsoleSetCursorVisible(bool visible) {
  gScreen.cursorVisible = visible;
  Changed();
}

std::uint16_t ConsoleVideoMode() { return gScreen.videoMode; }

// Setting a text mode resets the window to the whole screen and clears it.
void ConsoleSetVideoMode(std::uint16_t mode) {
  gScreen.videoMode = mode;
  gScreen.winLeft = 1;
  gScreen.winTop = 1;
  gScreen.winRight = TextScreen::kColumns;
  gScreen.winBottom = TextScreen::kRows;
  // Must be set before the clear, which fills the blanks with the current attribute.
  gScreen.attr = 0x07;
  ConsoleClearWindow();
}

std::string ConsoleRowText(int row) {
  std::string out;
  if (row < 1 || row > TextScreen::kRows) return out;
  for (const ScreenCell& cell : gScreen.cells[row - 1]) out += static_cast<char>(cell.ch);
  return out;
}

void ResetConsoleForTests() {
  // The count continues across the reset, so the fresh screen is still seen as a change.
  std::uint64_t generation = gScreen.generation;
  gScreen = TextScreen{};
  gScreen.generation = generation + 1;
}

}  // namespace doorkit

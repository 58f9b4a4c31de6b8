// SPDX-License-Identifier: MIT
// The in-memory PC text screen, 80 columns by 25 rows: cells of a character
// of the PC character set and an attribute (foreground 0-15 in bits 0-3,
// background 0-7 in bits 4-6, blink in bit 7), a text window, a cursor and the
// current attribute. A value type: the console (platform/console.h) holds the
// one the program draws on, and the terminal view only reads it.
#pragma once

#include <array>
#include <cstdint>

namespace doorkit {

// A PC colour (black, blue, green, cyan, red, magenta, brown, grey: 0-7) to
// the ANSI colour of terminals (black, red, green, yellow, blue, magenta,
// cyan, white), and back: the two orders swap blue and red, so the table is
// its own inverse.
constexpr std::array<std::uint8_t, 8> kPcAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

struct ScreenCell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
};

struct TextScreen {
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  std::array<std::array<ScreenCell, kColumns>, kRows> cells{};
  // Window in absolute 1-based coordinates.
  int winLeft = 1, winTop = 1, winRight = kColumns, winBottom = kRows;
  // Cursor in absolute 1-based coordinates.
  int cursorX = 1, cursorY = 1;
  std::uint8_t attr = 0x07;
  bool cursorVisible = true;
  std::uint16_t videoMode = 3;  // 80x25 colour text
  // Bells rung so far; the view beeps once for each new one.
  std::uint64_t bells = 0;
  // Bumped on every change, so that a view knows when to redraw.
  std::uint64_t generation = 0;
};

}  // namespace doorkit

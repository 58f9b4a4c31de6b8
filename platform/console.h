// SPDX-License-Identifier: MIT
// The local text console: every local output of the program goes to the one
// in-memory TextScreen. The console only writes cells and counts its changes
// (the screen's generation); it knows nothing of who shows it. Coordinates of WhereX/WhereY/GotoXY are 1-based inside the window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/platform/screen.h"

namespace doorkit {

// Returns the in-memory 80x25 screen that every local output writes to (the
// sysop's view draws it).
TextScreen& LocalScreen();

// Writes at the cursor in the current attribute. CR, LF, BS and BEL act as
// controls (BEL rings the terminal's bell); past the window's right edge the
// text wraps; past its bottom the window scrolls.
void ConsoleWrite(std::string_view text);
void ConsoleWriteChar(char c);
void ConsoleWriteLine(std::string_view text = {});
void ConsoleClearWindow();  // clear the window and home the cursor
void ConsoleClearEol();     // clear from the cursor to the window's right edge
// Return the cursor's column and row, 1-based inside the window.
int ConsoleWhereX();
int ConsoleWhereY();
void ConsoleGotoXY(int x, int y);  // a position outside the window is ignored
// Sets the window in columns and rows of the whole screen (1-based); one
// that does not fit the screen is ignored. The cursor goes to its top left.
void ConsoleWindow(int left, int top, int right, int bottom);
void ConsoleSetForeground(int colour);  // 0-15; above 15: colour mod 16 with blink
void ConsoleSetBackground(int colour);  // 0-7
// Shows or hides the cursor.
void ConsoleSetCursorVisible(bool visible);
// Returns the text mode, or sets one: setting resets the window to the
// whole screen and clears it.
std::uint16_t ConsoleVideoMode();
void ConsoleSetVideoMode(std::uint16_t mode);

// Returns the characters of an absolute row 1-25, trailing blanks kept.
std::string ConsoleRowText(int row);

}  // namespace doorkit

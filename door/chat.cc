// SPDX-License-Identifier: MIT
// The sysop's chat with the caller in rows 19 to 24 of the screen, used as two
// halves (19-21 and 22-24): the half ahead is cleared before the text reaches
// it, and past row 24 the text carries on at row 19, over the header.
#include "doorkit/door/chat.h"

#include <cstdint>
#include <string>

#include "doorkit/door/colour.h"
#include "doorkit/door/input.h"
#include "doorkit/door/local_ansi.h"
#include "doorkit/door/output.h"
#include "doorkit/door/session.h"
#include "doorkit/platform/console.h"

namespace doorkit {

namespace {

constexpr int kChatTop = 19;
constexpr int kLowerHalf = 22;
constexpr int kChatBottom = 24;
constexpr int kWrapAfterColumn = 75;

constexpr const char* kChatHeader = " The SYSOP wants to chat with you.       [ESC] to exit.";
const std::string kLinePrompt(1, static_cast<char>(175));

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kBlank = 32;

constexpr int kCallerColour = 14;
constexpr int kSysopColour = 11;

}  // namespace

void ClearRows(int column, int firstRow, int lastRow) {
  for (int row = firstRow; row <= lastRow; ++row) {
    DoorGotoXY(column, row);
    DoorClearToEol();
  }
}

void ChatLineBreak(int flag) {
  if (ConsoleWhereY() == kChatBottom) {
    ClearRows(1, kChatTop, kLowerHalf - 1);
    DoorGotoXY(1, kChatTop);
    DoorWrite(kLinePrompt);
  } else if (flag == 1) {
    DoorWriteLine("");
  }
  if (ConsoleWhereY() == kLowerHalf) {
    ClearRows(1, kLowerHalf, kChatBottom);
    DoorGotoXY(1, kLowerHalf);
  }
}

void SysopChat() {
  DoorGotoXY(1, kChatTop);
  DoorSetColour(0, 6);
  DoorWrite(kChatHeader);
  DoorClearToEol();
  DoorSetColour(7, 0);
  ClearRows(1, kChatTop + 1, kChatBottom);
  DoorGotoXY(1, kChatTop + 1);
  DoorWrite(kLinePrompt);
  DoorSetForeground(kSysopColour);

  std::uint8_t side = 0;
  int wrapColumn = 0;  // the column after the last blank on this line; 0: none
  std::string word;    // what was typed since that blank
  std::uint8_t key = 0;
  do {
    key = DoorReadKey();
    if (Door.KeyFromRemote != side) {
      DoorSetForeground(Door.KeyFromRemote ? kCallerColour : kSysopColour);
      side = Door.KeyFromRemote;
    }
    DoorWrite(std::string(1, static_cast<char>(key)));
    if (key == kBackspace) {
      DoorWrite(" \b");
      if (!word.empty()) word.pop_back();
    }
    if (key == kEnter) {
      if (ConsoleWhereY() > kChatBottom - 1) {
        ChatLineBreak(0);
      } else {
        DoorWrite("\n");
        if (ConsoleWhereY() == kLowerHalf) ChatLineBreak(0);
        DoorWrite(kLinePrompt);
      }
      wrapColumn = 0;
      word.clear();
    }
    if (key != kBlank && key != kBackspace && key != kEnter) word += static_cast<char>(key);
    if (key == kBlank) {
      wrapColumn = ConsoleWhereX();
      word.clear();
    }
    if (ConsoleWhereX() > kWrapAfterColumn) {
      if (wrapColumn == 0) {
        ChatLineBreak(1);
      } else {
        // Counted, not tested per step: with the local screen off the local
        // cursor does not follow the backspaces.
        for (int n = ConsoleWhereX() - wrapColumn; n > 0; --n) DoorWrite("\b \b");
        ChatLineBreak(1);
        DoorWrite(word);
        // The new line has no blank yet: a word that fills it is broken
        // where it stands rather than erased back to the old line's blank.
        wrapColumn = 0;
      }
    }
  } while (key != kEscape);

  DoorSetColour(7, 0);
  ClearRows(1, kChatTop, kChatBottom);
  // The echoed ESC has opened a sequence in the local ANSI interpreter; left
  // open, it would swallow the next text the application shows.
  if (Door.LocalAnsi) LocalAnsiReset();
}

}  // namespace doorkit

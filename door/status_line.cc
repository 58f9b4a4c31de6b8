// SPDX-License-Identifier: MIT
// The sysop's status line on the bottom row of the local screen, the time
// limit it watches, and the sysop's function keys.
#include "doorkit/door/status_line.h"

#include <string>

#include "doorkit/door/chat.h"
#include "doorkit/door/colour.h"
#include "doorkit/door/input.h"
#include "doorkit/door/local_ansi.h"
#include "doorkit/door/output.h"
#include "doorkit/door/session.h"
#include "doorkit/door/session_clock.h"
#include "doorkit/platform/clock.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/text.h"

namespace doorkit {

namespace {

constexpr int kClockColumn = 74;
constexpr char kBar = static_cast<char>(179);
const std::string kHelpText = std::string(" F1=Help Toggle ") + kBar + " F2=Chat " + kBar + " F7=+5Min " + kBar +
                              " F8=-5Min " + kBar + " F10=Eject " + kBar;

constexpr const char* kEjectNotice = "The SYSOP has terminated the game and is returning you to the BBS!";
constexpr const char* kTimeLimitNotice = "(*** Time limit exceeded ***)";

// What the frame puts back when the drawing is done.
struct SavedLocal {
  int x = 1, y = 1;
  std::uint16_t fore = 7, back = 0;
};

// The cursor is read before the window grows, since EndStatusFrame puts it back in the narrower
// one. Each frame begun must be ended.
SavedLocal BeginStatusFrame() {
  SavedLocal saved{ConsoleWhereX(), ConsoleWhereY(), Door.LocalFore, Door.LocalBack};
  CursorHide();
  ConsoleWindow(1, 1, TextScreen::kColumns, Door.ScreenRows);
  SetLocalFore(Door.StatusFore);
  SetLocalBack(Door.StatusBack);
  return saved;
}

void EndStatusFrame(const SavedLocal& saved) {
  SetLocalFore(saved.fore);
  SetLocalBack(saved.back);
  // Narrowed first, so the saved position counts in the session's window again and its scrolling
  // stays off the status row.
  ConsoleWindow(1, 1, TextScreen::kColumns, Door.ScreenRows - 1);
  ConsoleGotoXY(saved.x, saved.y);
  if (!Door.LocalScreenOff) CursorShow();
}

// True when the frame would leave the screen as it finds it: the window
// above the status row, the cursor shown as the frame leaves it, the
// console's colours those of the session (the local ANSI interpreter may
// have set others, which the frame puts back).
bool FrameKeepsTheScreen() {
  const TextScreen& s = LocalScreen();
  if (s.winLeft != 1 || s.winTop != 1 || s.winRight != TextScreen::kColumns || s.winBottom != Door.ScreenRows - 1)
    return false;
  if (s.cursorVisible == (Door.LocalScreenOff != 0)) return false;
  if (!Door.LocalColour) return true;
  const int fore = Door.LocalFore;
  const int attr = (fore & 0x0F) | (fore > 15 ? 0x80 : 0) | ((Door.LocalBack & 0x07) << 4);
  return s.attr == attr;
}

// Writes on the status row from the column, never into the last column: a
// character there would scroll the whole screen.
void WriteStatusText(int column, std::string_view text) {
  if (column < 1) column = 1;
  int room = TextScreen::kColumns - column;
  if (room <= 0) return;
  ConsoleGotoXY(column, Door.ScreenRows);
  ConsoleWrite(text.substr(0, static_cast<std::size_t>(room)));
}

void DrawCallerAndTitle() {
  ConsoleGotoXY(1, Door.ScreenRows);
  ConsoleClearEol();
  WriteStatusText(1, Door.FirstName.str() + " " + Door.LastName.str());
  std::string title = Door.DoorTitle.str() + " - Node " + NumberText(Door.NodeNumber);
  // Centred on column 40: a title of 30 characters starts at 25. Drawn after the name, it covers
  // the end of a long one.
  WriteStatusText(40 - static_cast<int>(title.size() / 2), title);
}

// The sign is taken off first, so both parts stay positive: -65 gives "-1:05", and -30 keeps its
// minus as "-0:30".
std::string ClockText(std::int32_t secondsLeft) {
  std::string sign;
  if (secondsLeft < 0) {
    sign = "-";
    secondsLeft = -secondsLeft;
  }
  std::int32_t seconds = secondsLeft % 60;
  return sign + NumberText(secondsLeft / 60) + ":" + (seconds < 10 ? "0" : "") + NumberText(seconds);
}

void DrawClock(std::int32_t secondsLeft) {
  std::string text = ClockText(secondsLeft);
  // A clock too long for its place moves left rather than lose digits.
  int column = kClockColumn;
  int longest = TextScreen::kColumns - kClockColumn;
  // With 80 columns, six characters fit from column 74 to 79: "999:59" stays there, while
  // "1000:00" starts at 73.
  if (static_cast<int>(text.size()) > longest) column = TextScreen::kColumns - static_cast<int>(text.size());
  ConsoleGotoXY(column, Door.ScreenRows);
  ConsoleClearEol();
  WriteStatusText(column, text);
}

// The caller's time is over. The notice goes where the session's text was,
// in the session's colours, so the status frame is undone first.
[[noreturn]] void TimeRunOut(const SavedLocal& saved) {
  EndStatusFrame(saved);
  CursorShow();
  if (!Door.TimeoutText.empty()) DoorWriteLine(kTimeLimitNotice);
  DoorWriteLine("");
  Door.TimeExpired = 1;
  StopProgram(0);
}

}  // namespace

void UpdateStatusLine() {
  Elapsed elapsed = ElapsedTime();
  std::int16_t left = MinutesLeft();
  const bool expired = left < Door.ExpireBelow && Door.EnforceTimeLimit;
  std::int32_t secondsLeft = (static_cast<std::int32_t>(Door.MinutesAllowed) + Door.SysopTimeAdjust) * 60 -
                             (3600 * elapsed.hours + 60 * elapsed.minutes + elapsed.seconds);
  std::int32_t shownSeconds = secondsLeft < 0 ? -secondsLeft % 60 : secondsLeft % 60;
  // Within the second shown nothing on the row changes: the screen is left
  // as it is, so that a key wait in the same second costs the view nothing.
  if (!Door.StatusRedraw && !expired && shownSeconds == Door.ClockShown && FrameKeepsTheScreen()) return;
  SavedLocal saved = BeginStatusFrame();
  if (Door.StatusRedraw) {
    DrawCallerAndTitle();
    Door.StatusRedraw = 0;
    Door.ClockShown = 999;
  }
  if (expired) TimeRunOut(saved);
  if (shownSeconds != Door.ClockShown) {
    DrawClock(secondsLeft);
    Door.ClockShown = static_cast<std::int16_t>(shownSeconds);
  }
  EndStatusFrame(saved);
}

// Either press writes the help, whose 61 characters end left of the clock. The second also sets
// StatusRedraw, so the next UpdateStatusLine clears it and brings the names back.
void ToggleHelpLine() {
  Door.ClockShown = 999;
  SavedLocal saved = BeginStatusFrame();
  ConsoleGotoXY(1, Door.ScreenRows);
  ConsoleClearEol();
  WriteStatusText(1, kHelpText);
  EndStatusFrame(saved);
  if (!Door.HelpLineShown) {
    Door.HelpLineShown = 1;
  } else {
    Door.HelpLineShown = 0;
    Door.StatusRedraw = 1;
  }
}

void SysopEject() {
  DoorWriteLine("");
  DoorWriteLine("");
  DoorSetColour(15, 0);
  DoorWrite(kEjectNotice);
  GiveTimeSlice();
  Delay(500);
  GiveTimeSlice();
}

// Reports back through key: 0 for every function key, but 3 once a chat has ended.
void SysopKey(int functionKey, std::uint8_t& key) {
  key = 0;
  switch (functionKey) {
    case 1:
      ToggleHelpLine();
      break;
    case 2:
      // F2 pressed during a chat starts no second one inside it.
      if (!Door.ChatActive) {
        Door.ChatActive = 1;
        SysopChat();
        Door.ChatActive = 0;
        key = 3;
        Door.ChatHappened = 1;
      }
      break;
    case 7:
      Door.SysopTimeAdjust = static_cast<std::int16_t>(Door.SysopTimeAdjust + 5);
      break;
    case 8:
      // With 4 minutes left this gives -1, and the next UpdateStatusLine ends the visit if the
      // limit is enforced.
      Door.SysopTimeAdjust = static_cast<std::int16_t>(Door.SysopTimeAdjust - 5);
      break;
    case 10:
      Door.SysopEjected = 1;
      SysopEject();
      StopProgram(0);
    default:
      break;
  }
}

void InstallStatusLineHooks() {
  SetStatusLineHook(UpdateStatusLine);
  SetSysopKeyHook(SysopKey);
}

}  // namespace doorkit

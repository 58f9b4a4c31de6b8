// SPDX-License-Identifier: MIT
// The local ANSI interpreter: escape sequences in door texts become cursor
// moves, clearing and colours of the local screen. Every other byte is drawn
// as a cell of the screen model.
#include "doorkit/door/local_ansi.h"

#include <string>

#include "doorkit/door/test_hooks.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/screen.h"

namespace doorkit {

namespace {

constexpr char kEscape = 0x1B;
constexpr char kFormFeed = 0x0C;
constexpr char kTab = 0x09;
constexpr char kShiftOut = 0x0E;
constexpr std::size_t kSequenceMax = 255;

// An ANSI colour to the PC colour; bright adds 8.
int Normal(int ansi) { return kPcAnsiColour[ansi & 7]; }
int Bright(int ansi) { return kPcAnsiColour[ansi & 7] + 8; }
constexpr int kBlink = 16;  // a console foreground above 15 blinks

struct Interpreter {
  bool collecting = false;
  bool afterEscape = false;
  std::string sequence;  // what followed the ESC, at most kSequenceMax
  bool bold = false;
  bool blink = false;
  int foreground = 0;  // the last foreground given as an ANSI colour, 0-7
  int savedColumn = 0, savedRow = 0;
};

Interpreter gAnsi;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsTerminator(char c) {
  switch (c) {
    case 'A': case 'B': case 'C': case 'D': case 'H': case 'J': case 'K':
    case 'f': case 'k': case 'm': case 's': case 'u': case kShiftOut:
      return true;
    default:
      return false;
  }
}

// A number of one digit, or of two when the next character is a digit too;
// the position moves past it.
int ReadNumber(const std::string& s, std::size_t& pos) {
  int value = s[pos++] - '0';
  if (pos < s.size() && IsDigit(s[pos])) value = value * 10 + (s[pos++] - '0');
  return value;
}

// The count right after "[": a non-digit there gives 1.
int Count(const std::string& s) {
  std::size_t pos = 1;
  if (pos < s.size() && IsDigit(s[pos])) return ReadNumber(s, pos);
  return 1;
}

void MoveTo(const std::string& s) {
  std::size_t pos = 1;
  const std::size_t end = s.size() - 1;  // the terminator
  int row = 1;
  if (pos < end && IsDigit(s[pos])) row = ReadNumber(s, pos);
  ++pos;  // the separator
  int column = 1;
  if (pos < end && IsDigit(s[pos])) column = ReadNumber(s, pos);
  ConsoleGotoXY(column, row);
}

void SetFore(int colour) { ConsoleSetForeground(colour); }

void ColourSequence(const std::string& s) {
  Interpreter& a = gAnsi;
  bool resetSeen = false, applied = false, foreGiven = false, backGiven = false;
  const std::size_t end = s.size() - 1;  // the terminator
  std::size_t pos = 1;
  do {
    if (IsDigit(s[pos])) {
      int n = ReadNumber(s, pos);
      if (n == 0) {
        a.bold = false;
        a.blink = false;
        resetSeen = true;
        applied = true;
      } else if (n == 1) {
        a.bold = true;
      } else if (n == 2) {
        ConsoleClearWindow();
        applied = true;
      } else if (n == 5) {
        a.blink = true;
        applied = true;
      } else if (n >= 30 && n <= 37) {
        a.foreground = n - 30;
        SetFore((a.bold ? Bright(a.foreground) : Normal(a.foreground)) + (a.blink ? kBlink : 0));
        applied = true;
        foreGiven = true;
      } else if (n >= 40 && n <= 47) {
        ConsoleSetBackground(Normal(n - 40));
        applied = true;
        backGiven = true;
      }
    } else {
      ++pos;
    }
  } while (pos < end);

  // X below is the current ANSI foreground, a.foreground.
  if (resetSeen) {
    if (!foreGiven && !backGiven) {
      SetFore(7);
      ConsoleSetBackground(0);
      a.foreground = 7;
    }
    if (!foreGiven && backGiven) {
      SetFore(7);
      a.foreground = 7;
    }
    if (a.bold && !foreGiven) SetFore(Bright(a.foreground));
    if (a.blink && !foreGiven) SetFore(Normal(a.foreground) + kBlink);
    if (a.bold && a.blink && !foreGiven) SetFore(Bright(a.foreground) + kBlink);
    if (foreGiven && !backGiven) ConsoleSetBackground(0);
  }
  if (!applied) SetFore(Bright(a.foreground));
  if (!foreGiven) {
    if (a.bold) {
      SetFore(Bright(a.foreground) + (a.blink ? kBlink : 0));
    } else if (a.blink) {
      SetFore(Normal(a.foreground) + kBlink);
    }
  }
}

// The collected text, "[" first and the terminator last (or, when the text
// was full, its last stored character), acted on.
void Interpret(const std::string& s) {
  char t = s.back();
  switch (t) {
    case 'K':
    case 'k':
      ConsoleClearEol();
      break;
    case 's':
      gAnsi.savedColumn = ConsoleWhereX();
      gAnsi.savedRow = ConsoleWhereY();
      break;
    case 'u':
      ConsoleGotoXY(gAnsi.savedColumn, gAnsi.savedRow);
      break;
    case 'A': {
      int n = Count(s);
      if (ConsoleWhereY() - n >= 1) ConsoleGotoXY(ConsoleWhereX(), ConsoleWhereY() - n);
      break;
    }
    case 'B': {
      int n = Count(s);
      if (ConsoleWhereY() + n <= 25) ConsoleGotoXY(ConsoleWhereX(), ConsoleWhereY() + n);
      break;
    }
    case 'C': {
      int n = Count(s);
      if (ConsoleWhereX() + n <= 80) ConsoleGotoXY(ConsoleWhereX() + n, ConsoleWhereY());
      break;
    }
    case 'D': {
      int n = Count(s);
      if (ConsoleWhereX() - n >= 1) ConsoleGotoXY(ConsoleWhereX() - n, ConsoleWhereY());
      break;
    }
    case 'H':
    case 'f':
      MoveTo(s);
      break;
    case 'm':
    case 'J':
      ColourSequence(s);
      break;
    case kShiftOut:
      ConsoleWrite(s);
      ConsoleWriteLine();
      break;
    default:
      break;
  }
}

void AbandonSequence() {
  gAnsi.collecting = false;
  gAnsi.afterEscape = false;
  gAnsi.sequence.clear();
}

void WriteTab() {
  ConsoleWriteChar(' ');
  while (ConsoleWhereX() % 8 != 0) ConsoleWriteChar(' ');
}

void TakeCharacter(char c) {
  Interpreter& a = gAnsi;
  if (c == kFormFeed) {
    ConsoleClearWindow();
    return;
  }
  if (c == kTab) {
    WriteTab();
    return;
  }
  if (c == kEscape) {
    // An ESC inside a sequence starts a fresh one, as on the caller's
    // terminal: the unfinished sequence is dropped.
    a.sequence.clear();
    a.collecting = true;
    a.afterEscape = true;
    return;
  }
  if (!a.collecting) {
    ConsoleWriteChar(c);
    return;
  }
  if (a.afterEscape && c != '[') {
    // Not a sequence: the ESC is shown as its character, c is lost.
    a.bold = false;
    a.blink = false;
    AbandonSequence();
    ConsoleWriteChar(kEscape);
    return;
  }
  a.afterEscape = false;
  if (a.sequence.size() < kSequenceMax) a.sequence += c;
  if (c == '\r') {
    AbandonSequence();
    return;
  }
  if (IsTerminator(c)) {
    std::string s;
    s.swap(a.sequence);
    a.collecting = false;
    Interpret(s);
  }
}

}  // namespace

void LocalWriteAnsi(std::string_view text) {
  for (char c : text.substr(0, 255)) TakeCharacter(c);
}

void LocalAnsiReset() {
  gAnsi.collecting = false;
  gAnsi.afterEscape = false;
  gAnsi.sequence.clear();
  gAnsi.bold = false;
  gAnsi.blink = false;
}

int VideoAdapterType() { return 3; }
int CharacterHeight() { return 16; }

void CursorHide() { ConsoleSetCursorVisible(false); }

// An underline cursor on the PC (scan lines height-2 to height-1); the
// terminal shows its own cursor shape.
void CursorShow() {
  (void)CharacterHeight();
  ConsoleSetCursorVisible(true);
}

void ResetLocalAnsiForTests() { gAnsi = Interpreter{}; }

}  // namespace doorkit

#include "platform/keyboard.h"

#include <poll.h>

#include <deque>

#include <curses.h>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/program_stop.h"
#include "platform/signals.h"
#include "platform/terminal_view.h"

namespace {

std::deque<std::uint8_t> gScripted;  // the tests' keys, read first
std::deque<std::uint8_t> gPending;   // bytes of keys already taken from the terminal

struct KeyScan {
  int key;
  int scan;
};

constexpr KeyScan kScanCodes[] = {
    {KEY_UP, 72},     {KEY_DOWN, 80},  {KEY_LEFT, 75},  {KEY_RIGHT, 77}, {KEY_HOME, 71},
    {KEY_END, 79},    {KEY_PPAGE, 73}, {KEY_NPAGE, 81}, {KEY_IC, 82},    {KEY_DC, 83},
    {KEY_F(11), 133}, {KEY_F(12), 134}, {KEY_BTAB, 15}, {KEY_A1, 71},    {KEY_A3, 73},
    {KEY_B2, 76},     {KEY_C1, 79},    {KEY_C3, 81},    {KEY_FIND, 71},  {KEY_SELECT, 79},
};

// Turns one terminal key into the bytes the PC keyboard gives for it.
void TakeTerminalKey(std::uint32_t key, bool function) {
  if (function) {
    if (key == KEY_ENTER) {
      gPending.push_back(13);
      return;
    }
    if (key == KEY_BACKSPACE) {
      gPending.push_back(8);
      return;
    }
    int scan = ScanCodeOfTerminalKey(static_cast<int>(key));
    if (scan < 0) return;  // a key the PC keyboard has no code for
    gPending.push_back(0);
    gPending.push_back(static_cast<std::uint8_t>(scan));
    return;
  }
  if (key == 10 || key == 13) {
    gPending.push_back(13);
  } else if (key == 127 || key == 8) {
    gPending.push_back(8);
  } else if (key < 128) {
    gPending.push_back(static_cast<std::uint8_t>(key));
  } else {
    // A character typed at a UTF-8 terminal: its PC character, if it has one
    // (never a control code, which the glyphs of 1-31 would give).
    int pc = UnicodeToCp437(static_cast<char32_t>(key));
    if (pc >= 128) gPending.push_back(static_cast<std::uint8_t>(pc));
  }
}

// Collects what the terminal has; true when a key byte is waiting.
bool Poll() {
  if (!gScripted.empty() || !gPending.empty()) return true;
  TerminalViewRefresh();  // starts the view when it may, so that keys can come
  std::uint32_t key = 0;
  bool function = false;
  while (gPending.empty() && TerminalViewReadKey(key, function)) TakeTerminalKey(key, function);
  return !gPending.empty();
}

std::uint8_t Take() {
  std::deque<std::uint8_t>& from = gScripted.empty() ? gPending : gScripted;
  std::uint8_t b = from.front();
  from.pop_front();
  return b;
}

std::deque<std::uint8_t>& NextQueue() { return gScripted.empty() ? gPending : gScripted; }

// Ctrl-C is the Ctrl-Break key: shown, then the program stops with 255.
void CheckBreak() {
  std::deque<std::uint8_t>& q = NextQueue();
  if (q.empty() || q.front() != 3) return;
  q.pop_front();
  ConsoleWrite("^C");
  ConsoleWriteLine();
  StopProgram(255);
}

// The terminal went away (a hang-up with nothing left to read).
bool TerminalHungUp(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (p.revents & POLLIN) == 0;
}

}  // namespace

int ScanCodeOfTerminalKey(int key) {
  if (key >= KEY_F(1) && key <= KEY_F(10)) return 59 + (key - KEY_F(1));
  for (const KeyScan& k : kScanCodes)
    if (k.key == key) return k.scan;
  return -1;
}

bool KeyPressed() {
  if (!Poll()) return false;
  CheckBreak();
  return true;
}

std::uint8_t ReadKey() {
  for (;;) {
    if (Poll()) {
      CheckBreak();
      return Take();
    }
    int fd = TerminalViewFd();
    if (fd < 0) RaiseFault(100, "waiting for a key at the local keyboard, with no terminal to read it from");
    bool ready = WaitForInput(&fd, 1, 100);
    // A blocking read is a local dialogue: a request to end, or the loss of
    // the terminal, ends the program in order.
    if (TerminateRequested() || HangupReceived()) StopProgram(0);
    if (ready && !Poll() && TerminalHungUp(fd)) DisableTerminalView();
  }
}

std::string ReadKeyboardLine(std::size_t max) {
  std::string line;
  for (;;) {
    std::uint8_t c = ReadKey();
    if (c == 13) break;
    if (c == 0) {
      (void)ReadKey();  // the scan code of an extended key
      continue;
    }
    if (c == 8) {
      if (!line.empty()) {
        line.pop_back();
        ConsoleWrite("\b \b");
        ConsoleFlush();
      }
      continue;
    }
    if (c < 32 || line.size() >= max) continue;
    line += static_cast<char>(c);
    ConsoleWriteChar(static_cast<char>(c));
    ConsoleFlush();
  }
  ConsoleWriteLine();
  ConsoleFlush();
  return line;
}

int KeyboardFd() {
  TerminalViewRefresh();
  return TerminalViewFd();
}

void PushTestKeys(std::string_view keys) {
  DisableTerminalView();  // scripted keys are a test: no terminal is ever used
  for (char c : keys) gScripted.push_back(static_cast<std::uint8_t>(c));
}

void ResetKeyboardForTests() {
  DisableTerminalView();
  gScripted.clear();
  gPending.clear();
}

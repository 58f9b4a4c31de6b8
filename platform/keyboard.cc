// SPDX-License-Identifier: MIT
#include "doorkit/platform/keyboard.h"

#include <deque>
#include <vector>

#include "doorkit/platform/clock.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/cp437.h"
#include "doorkit/platform/fault_codes.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/signals.h"
#include "doorkit/platform/terminal_keys.h"
#include "doorkit/platform/terminal_view.h"
#include "doorkit/platform/test_hooks.h"
#include "doorkit/platform/utf8.h"
#include "doorkit/platform/wait_sources.h"

namespace doorkit {

namespace {

// One byte of the PC keyboard's stream, with the character it stands for;
// a character the PC set lacks has no byte and is seen only by typed text.
struct KeyByte {
  std::uint8_t byte = 0;
  bool hasByte = true;
  char32_t text = 0;
  bool scan = false;  // the second byte of an extended key
};

std::deque<KeyByte> gScripted;  // the tests' keys, read first
std::deque<KeyByte> gPending;   // keys already taken from the terminal
TerminalKeyDecoder gDecoder;
std::int64_t gLastBytesAt = 0;  // when the terminal's last bytes came

void Queue(const std::vector<TypedKey>& keys) {
  for (const TypedKey& k : keys) {
    if (k.extended) {
      gPending.push_back(KeyByte{0, true, 0});
      gPending.push_back(KeyByte{k.scan, true, 0, true});
    } else if (k.pc >= 0) {
      gPending.push_back(KeyByte{static_cast<std::uint8_t>(k.pc), true, k.text});
    } else {
      gPending.push_back(KeyByte{0, false, k.text});
    }
  }
}

// Takes what the terminal has sent; a sequence left unfinished for longer
// than a terminal takes between its bytes ends as what it is alone. Every
// wait reads the terminal as its bytes come (the wait source below), so the
// pause is measured from when they came, and a key typed after it is not
// taken for part of it.
// The last wait watched the terminal and found nothing there: until the next
// wait, which watches it again, a look at the keyboard need not read it (a
// key typed in between is seen by that wait at once).
bool gTerminalQuiet = false;

void Collect() {
  std::vector<TypedKey> keys;
  char buffer[256];
  while (!gTerminalQuiet) {
    long n = TerminalViewRead(buffer, sizeof buffer);
    if (n < 0) {
      EndTerminalKeys(gDecoder, keys);
      break;
    }
    if (n == 0) break;
    DecodeTerminalKeys(gDecoder, std::string_view(buffer, static_cast<std::size_t>(n)), keys);
    gLastBytesAt = MonotonicMs();
  }
  if (TerminalKeysPending(gDecoder) && MonotonicMs() - gLastBytesAt >= kTerminalSequencePauseMs)
    EndTerminalKeys(gDecoder, keys);
  Queue(keys);
}

// The keyboard as a source of every wait: its descriptor, and the end of the
// pause after an unfinished sequence.
void WantKeys(WaitWant& want) {
  want.readFd = TerminalViewFd();
  if (TerminalKeysPending(gDecoder)) want.deadlineMs = gLastBytesAt + kTerminalSequencePauseMs;
}

bool ServeKeys(const WaitFound& found) {
  gTerminalQuiet = found.quiet && !found.deadlinePassed;
  if (gTerminalQuiet) return false;
  const std::size_t before = gPending.size();
  Collect();
  return gPending.size() > before;
}

constexpr WaitSource kKeyboardSource{WantKeys, ServeKeys};

// Watched from the program's start on: a remote session's first look at the
// keyboard comes through a wait.
struct WatchKeyboard {
  WatchKeyboard() { AddWaitSource(&kKeyboardSource); }
} gWatchKeyboard;

// The queue the next key comes from; keys without a PC byte are passed over
// unless typed text is being read.
std::deque<KeyByte>* NextQueue(bool textToo) {
  for (std::deque<KeyByte>* q : {&gScripted, &gPending}) {
    while (!textToo && !q->empty() && !q->front().hasByte) q->pop_front();
    if (!q->empty()) return q;
  }
  return nullptr;
}

bool Poll(bool textToo) {
  if (NextQueue(textToo) != nullptr) return true;
  Collect();
  return NextQueue(textToo) != nullptr;
}

// Off where the terminal is not the sysop's (a local logon on a board's
// terminal): Ctrl-C is then an ordinary key.
bool gCtrlBreak = true;

bool IsCtrlC(const KeyByte& k) { return gCtrlBreak && k.hasByte && !k.scan && k.byte == 3; }

// Ctrl-C is the Ctrl-Break key: shown, then the program stops with 255.
[[noreturn]] void Break() {
  ConsoleWrite("^C");
  ConsoleWriteLine();
  StopProgram(ExitCtrlBreak);
}

void CheckBreak(bool textToo) {
  std::deque<KeyByte>* q = NextQueue(textToo);
  if (q == nullptr || !IsCtrlC(q->front())) return;
  q->pop_front();
  Break();
}

// Setup and a local logon are typed at the sysop's terminal: without one the
// program says so and ends as a fault (read past the end of the input).
[[noreturn]] void NoLocalKeyboard() {
  const std::string why = TerminalViewMissingReason();
  RaiseFault(FaultReadError, "waiting for a key at the local keyboard, with no terminal to read it from" +
                      (why.empty() ? std::string() : " (" + why + ")"));
}

KeyByte WaitForKey(bool textToo) {
  for (;;) {
    if (Poll(textToo)) {
      CheckBreak(textToo);
      std::deque<KeyByte>* q = NextQueue(textToo);
      KeyByte k = q->front();
      q->pop_front();
      return k;
    }
    const int fd = TerminalViewFd();
    // A terminal that went away is a hang-up, not a missing keyboard.
    if (fd < 0 && HangupReceived()) StopProgram(0);
    if (fd < 0) NoLocalKeyboard();
    // The keyboard is one of the wait's sources: its bytes, and the end of
    // an unfinished sequence's pause, end the wait.
    (void)WaitForEvents(WaitRequest{});
    // A blocking read is a local dialogue: a request to end, or the loss of
    // the terminal, ends the program in order.
    if (TerminateRequested() || HangupReceived()) StopProgram(0);
  }
}

}  // namespace

void SetCtrlBreak(bool on) { gCtrlBreak = on; }

bool KeyPressed() {
  if (!Poll(false)) return false;
  CheckBreak(false);
  return true;
}

std::uint8_t ReadKey() { return WaitForKey(false).byte; }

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
      }
      continue;
    }
    if (c < 32 || line.size() >= max) continue;
    line += static_cast<char>(c);
    ConsoleWriteChar(static_cast<char>(c));
  }
  ConsoleWriteLine();
  return line;
}

std::string ReadKeyboardText(std::size_t maxBytes) {
  std::vector<std::string> characters;  // each as UTF-8
  std::size_t bytes = 0;
  for (;;) {
    KeyByte k = WaitForKey(true);
    if (k.hasByte && k.byte == 13) break;
    if (k.hasByte && k.byte == 0) {
      (void)ReadKey();  // the scan code of an extended key
      continue;
    }
    if (k.hasByte && k.byte == 8) {
      if (!characters.empty()) {
        bytes -= characters.back().size();
        characters.pop_back();
        ConsoleWrite("\b \b");
      }
      continue;
    }
    if (k.text < 32 || k.text == 127) continue;
    std::string utf8;
    AppendUtf8(utf8, k.text);
    if (bytes + utf8.size() > maxBytes) continue;
    characters.push_back(utf8);
    bytes += utf8.size();
    ConsoleWriteChar(k.hasByte ? static_cast<char>(k.byte) : '?');
  }
  ConsoleWriteLine();
  std::string text;
  for (const std::string& c : characters) text += c;
  return text;
}

int KeyboardFd() { return TerminalViewFd(); }

bool KeyboardHasQueuedKeys() { return !gScripted.empty() || !gPending.empty(); }

std::uint8_t TakeFunctionKey() {
  (void)Poll(false);
  for (std::deque<KeyByte>* q : {&gScripted, &gPending}) {
    for (auto at = q->begin(); at != q->end(); ++at) {
      if (IsCtrlC(*at)) {
        q->erase(at);
        Break();
      }
      const auto next = at + 1;
      if (!at->hasByte || at->byte != 0 || at->scan || next == q->end()) continue;
      const std::uint8_t scan = next->byte;
      if (scan >= kFirstFunctionScan && scan <= kLastFunctionScan) {
        q->erase(at, next + 1);
        return scan;
      }
      at = next;  // the pair of another extended key
    }
  }
  return 0;
}

void PushTestKeys(std::string_view keys) {
  bool scanNext = false;
  for (char c : keys) {
    auto b = static_cast<std::uint8_t>(c);
    // The byte after a 0 is a scan code, no character.
    char32_t text = scanNext ? 0 : b < 32 ? b : Cp437ToUnicode(b);
    gScripted.push_back(KeyByte{b, true, text, scanNext});
    scanNext = !scanNext && b == 0;
  }
}

void ResetKeyboardForTests() {
  gCtrlBreak = true;
  gTerminalQuiet = false;
  gScripted.clear();
  gPending.clear();
  gDecoder = TerminalKeyDecoder{};
}

}  // namespace doorkit

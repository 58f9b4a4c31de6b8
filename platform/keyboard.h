// SPDX-License-Identifier: MIT
// The local keyboard: the sysop's terminal keys as PC keys (platform/
// terminal_keys.h turns the terminal's bytes into them). Printable bytes
// arrive as themselves, Enter as 13, Backspace as 8, Esc as 27; F1-F10 as an
// extended key: 0 followed by scan codes 59-68 on the next read; other
// extended keys (Alt with a key among them) as 0 and their PC scan codes.
// Ctrl-C is the Ctrl-Break of the PC: "^C" is shown and the program stops
// with exit code 255. Without a terminal there are no local keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace doorkit {

// The scan codes of the sysop's function keys F1 and F10.
constexpr std::uint8_t kFirstFunctionScan = 59;
constexpr std::uint8_t kLastFunctionScan = 68;

bool KeyPressed();         // a key is waiting (never blocks)
// Keys already read from the terminal (or pushed by a test): there is
// something to look at without waiting for the terminal. Every wait reads
// the terminal as its bytes come (the keyboard is one of the wait sources of
// platform/wait_sources.h) and ends an unfinished sequence at its pause, so
// a lone Esc is the Esc key 50 ms after it came, whatever wait is running.
bool KeyboardHasQueuedKeys();
// The first of F1 to F10 among the keys waiting, taken out of them (the
// others stay, in order): its scan code, 59 to 68, or 0 when none waits. A
// Ctrl-C waiting ahead of it stops the program as on every read.
std::uint8_t TakeFunctionKey();
// Waits for a key. With no local keyboard at all (no terminal, no scripted
// keys left) no key can ever come: the read ends the program as a fault with
// code 100, read past the end of the input, naming why there is no terminal.
std::uint8_t ReadKey();
// Reads a typed line with echo on the console and editing (Backspace), ended
// by Enter; at most max characters.
std::string ReadKeyboardLine(std::size_t max = 255);
// The same for text that is not the PC's, such as a directory's name: the
// typed characters as UTF-8, at most maxBytes of it, whatever the PC set
// holds of them; the echo shows PC characters, "?" for one the PC lacks.
std::string ReadKeyboardText(std::size_t maxBytes);
// The descriptor to poll for keys, or -1 when there is no local keyboard.
int KeyboardFd();

// Whether Ctrl-C is the Ctrl-Break key (the default) or an ordinary key, as
// on a terminal where a caller may sit.
void SetCtrlBreak(bool on);

}  // namespace doorkit

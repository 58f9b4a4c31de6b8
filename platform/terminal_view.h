// The live view of the local screen on the sysop's terminal, the controlling
// terminal (/dev/tty), through ncurses. Only the screen model is drawn: CP437
// as Unicode, PC colours, blink as blink or bold. The view starts the first
// time the console is flushed with a terminal present (and not when the
// environment variable ZEZERAD_NO_TERMINAL is set), and the terminal is
// restored on every way out: the program stop, fatal signals, exit().
#pragma once

#include <cstdint>

// True while the view is drawing on a terminal.
bool TerminalViewActive();
// Draws the screen model now (ConsoleFlush calls it); starts the view when
// it may.
void TerminalViewRefresh();
// Restores the terminal; with leaveText the screen's text rows are written to
// the terminal afterwards, as a DOS program's text stays on the screen.
void StopTerminalView(bool leaveText);
// No view for the rest of the run (the caller's line is the controlling
// terminal): nothing is ever drawn and no local keys are read. A view that is
// already drawing ends without leaving text.
void DisableTerminalView();
// True when fd is the controlling terminal itself.
bool IsControllingTerminal(int fd);

// For the keyboard: the terminal's descriptor while the view is active (else
// -1), and one key without waiting. A key is either a character (function
// false; a Unicode code point) or one of the terminal library's key codes
// (function true). False when no key is waiting.
int TerminalViewFd();
bool TerminalViewReadKey(std::uint32_t& key, bool& function);

// Tests that give a child process a pseudo-terminal of its own as its
// controlling terminal: the view may start again there.
void AllowTerminalViewForTests();

// SPDX-License-Identifier: MIT
// The live view of the in-memory screen on the sysop's terminal, the
// controlling terminal (/dev/tty). The view only reads the screen: it draws
// it before the program waits (through the wait hooks) and once more when the
// program ends. A drawing sends only the cells that differ from what the
// terminal shows, in one write(), and nothing at all when the screen has not
// changed since the last one. The terminal is driven through its terminfo
// description (the ncurses terminfo library): CP437 is drawn as Unicode, PC
// colours as the terminal's, bright ones as bright colours (or bold where the
// terminal has 8), blink as blink.
//
// Nothing is drawn until the program has said where the caller is: until
// then the screen stays in memory, so that a controlling terminal that turns
// out to be the caller's line never receives a byte of it.
//
// Any terminal size: with 25 rows or more the 80x25 screen is drawn at the
// top left; with fewer, the screen's last row (the status line) stays on the
// terminal's last row and the rows above show the part of the screen around
// the cursor; narrower than 80 columns, the columns around the cursor. A
// resize redraws at once. A TERM without a terminal description is drawn
// with the first of xterm-256color, xterm, vt100 and ansi that this system
// has; a terminal that cannot place the cursor (dumb) or no terminal at all
// means no view, said once on stderr. The environment variable
// <NAME>_NO_TERMINAL, the program's name in capitals (ProgramName; "_"
// for what is no letter or digit), keeps the view off without a word.
//
// The terminal is restored on every way out: the program stop, exit(), and
// fatal signals (there with a prepared reset sequence and tcsetattr only); a
// stop signal (SIGTSTP) restores it too, and the view is drawn whole again
// when the program continues.
#pragma once

#include <cstddef>
#include <string>

namespace doorkit {

// The controlling terminal is the sysop's: the view starts at the next wait.
// With reportOnStderr, a view that cannot start says why on stderr.
void AllowTerminalView(bool reportOnStderr = true);
// No view for the rest of the run (the caller's line is the controlling
// terminal): nothing is drawn and no local keys are read. A view that is
// already drawing ends without leaving text.
void DisableTerminalView();
bool TerminalViewActive();
// Restores the terminal; with leaveText the screen's text rows are written to
// the terminal afterwards, as a DOS program's text stays on the screen.
void StopTerminalView(bool leaveText);

// For the keyboard: the terminal's descriptor while the view is active (the
// view starts here when it may), else -1.
int TerminalViewFd();
// What the terminal has sent, without waiting: the number of bytes read, 0
// when nothing is there, -1 when the terminal has gone (the view then ends).
long TerminalViewRead(char* buffer, std::size_t size);
// Why there is no view, once it has been tried; empty while there may be one.
std::string TerminalViewMissingReason();

// The first of total rows (or columns) to show in shown of them so that the
// cursor is among them: the previous one while the cursor stays in sight.
// A cursor outside 1..total keeps the previous one.
int ScrollOrigin(int previous, int cursor, int shown, int total);

}  // namespace doorkit

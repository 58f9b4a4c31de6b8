// The live view of the local screen on the sysop's terminal, the controlling
// terminal (/dev/tty), through ncurses. Only the screen model is drawn: CP437
// as Unicode, PC colours, blink as blink or bold. The view starts the first
// time the console is flushed with a terminal present, and the terminal is
// restored on every way out.
#pragma once

// True while the view is drawing on a terminal.
bool TerminalViewActive();
// Draws the screen model now (ConsoleFlush calls it).
void TerminalViewRefresh();
// Restores the terminal; with leaveText the screen's text rows are written to
// the terminal afterwards, as a DOS program's text stays on the screen.
void StopTerminalView(bool leaveText);
// No view for the rest of the run (the caller's line is the controlling
// terminal): nothing is ever drawn and no local keys are read.
void DisableTerminalView();
// True when fd is the controlling terminal itself.
bool IsControllingTerminal(int fd);

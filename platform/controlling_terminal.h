// SPDX-License-Identifier: MIT
// Which terminal is whose: the controlling terminal (/dev/tty) is the one the
// sysop's view is drawn on, unless the board made the caller's line that
// terminal.
#pragma once

#include <string_view>

namespace doorkit {

// True when fd is the controlling terminal itself.
bool IsControllingTerminal(int fd);
// True when the device file at path is the controlling terminal (without
// opening it: a modem line is not touched).
bool IsControllingTerminalDevice(std::string_view path);
// True when both descriptors lead to the same file (a terminal, a socket).
bool SameOpenFile(int a, int b);

// Whose the controlling terminal is.
//
// A board that runs a door on a terminal of its own (a pseudo-terminal, as
// forkpty makes it; or the modem line a board runs on) makes that terminal
// the door's standard input and output and its controlling terminal, in a
// session of its own: the door, or a program that starts it (KESH, a shell
// running a script), leads the session, and no shell with job control stands
// between, so the door's process group is the session's. A sysop's shell, a
// tmux or screen pane running a shell, a console login: the shell leads the
// session and gives each command a process group of its own.
//
// Three of the sysop's own ways look like a board's and are told apart by
// what the program that made the terminal leaves in the environment: a tmux
// window or a screen window made for the door (its session's leader was
// started by the tmux server that TMUX names, or the screen that STY names),
// and ssh -t (SSH_TTY names the terminal). Each counts only when the session
// was started for the door: the door leads it, or only shells stand between
// the two. A board started in such a window passes the same variables on,
// and its doors' terminals are not that one (or are the board's console,
// where the door draws nothing either). Any other look-alike (xterm -e,
// script) is taken for a board's; the control file's SYSOPTERMINAL says
// otherwise.
//
// A terminal that is none of the door's standard input, output and error
// was not handed to the door: the program that started it kept the
// terminal for itself (a board running in the foreground of its console
// starts a socket door with /dev/null there and stderr into its log). Nor
// was one that is only stderr, in a session as a board's. The door leaves
// such a terminal alone, unless the sysop says it is theirs (SYSOPTERMINAL).
enum class TerminalOwner {
  None,       // no controlling terminal at all
  NotHanded,  // one the door was not handed on standard input or output
  Sysop,      // the sysop's own
  Board,      // a terminal a board made for the door: the caller is on it
};
TerminalOwner ControllingTerminalOwner();
// True when the door leads its own session: a terminal it has was made for
// it alone (forkpty), not inherited from the program that started it.
bool LeadsItsSession();
// The sysop says the terminal is theirs (SYSOPTERMINAL): from now on a
// terminal that looks like a board's counts as the sysop's.
void ClaimControllingTerminal(bool claimed = true);

// A descriptor that carries the caller's line (the socket or serial handle a
// board hands over, standard input and output on the board's line): stderr
// is never written when it is the same file. Several may be named.
void SetCallerLineDescriptor(int fd);
// Whether stderr is (or may become) the caller's line: the one rule for
// every message the program writes to stderr.
bool StderrIsCallersLine();

}  // namespace doorkit

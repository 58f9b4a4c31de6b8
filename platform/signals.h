// SPDX-License-Identifier: MIT
// Hang-up, terminate and interrupt signals turned into orderly stops: the
// handlers only note what arrived and wake any wait; the door's key wait and
// line operations act on it (a hang-up is a lost carrier, a terminate or an
// interrupt from outside stops the program through the exit handlers), and
// every other wait stops the program the same way.
//
// Every other signal whose default would end the program without its exit
// handlers and that the program does not use itself counts as a terminate
// request: SIGQUIT (Ctrl-\ on a line left with ISIG on), SIGXCPU (a CPU-time
// limit), SIGUSR1, SIGUSR2, SIGALRM, SIGPWR, SIGVTALRM, SIGPROF, SIGIO,
// SIGSTKFLT and the real-time signals above SIGRTMIN (which the wait for a
// turn at a data file uses for its timer). SIGPIPE and SIGXFSZ are ignored:
// a write to a closed pipe or past the file-size limit fails as a write, and
// the writer reports it. The faults inside the program (SIGSEGV and the
// like) are platform/fatal_signal.h's; SIGKILL and SIGSTOP cannot be caught.
#pragma once

#include <string>

namespace doorkit {

// Installs the handlers for the signals above (once, first thing in main);
// SIGPIPE and SIGXFSZ are ignored, so such a write fails instead.
void InstallSignalHandlers();
// Returns true once a hang-up signal has arrived (or NoteTerminalHangup was
// called).
bool HangupReceived();
// The program's own terminal went away, found by reading it: the same as a
// hang-up signal arriving (which the system may send a moment later, or not).
void NoteTerminalHangup();
// Returns true once a terminate or interrupt signal has arrived.
bool TerminateRequested();
// The first terminate or interrupt signal that arrived (SIGTERM, SIGINT or one
// of the others above); 0 for none.
int StopSignal();
// A signal's name as the sysop's records give it: "SIGQUIT", "SIGRTMIN+3".
std::string SignalName(int sig);
// The terminate and interrupt signals a board or a shell sends to end a
// program (SIGTERM, SIGINT): an end by one of them is an ordinary end.
bool IsUsualStopSignal(int sig);
// The terminal's window changed size: watched from the first call on; the
// handler only notes it and wakes any wait. True once per change.
void WatchTerminalResize();
bool TakeTerminalResize();
// Readable once a signal has arrived (for poll); -1 before installation.
int SignalWakeFd();
// A hang-up, terminate or interrupt signal that arrived outside a stop
// ends the program in order (through the exit handlers, exit code 0); once
// the exit handlers run, it changes nothing. Every wait calls this.
void StopIfSignalled();
// Called by the handlers right after they note a hang-up, terminate or
// interrupt signal, for a blocking call that the handlers would otherwise
// let restart (they install with SA_RESTART): it arranges there to be
// interrupted. Only async-signal-safe code; nullptr for none.
using StopSignalNotice = void (*)();
void SetStopSignalNotice(StopSignalNotice notice);

}  // namespace doorkit

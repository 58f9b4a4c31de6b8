// Hang-up, terminate and interrupt signals turned into orderly stops: the
// handlers only note what arrived and wake any wait; the door's key wait and
// line operations act on it (a hang-up is a lost carrier, a terminate or an
// interrupt from outside stops the program through the exit handlers), and
// every other wait stops the program the same way.
#pragma once

// Installs the handlers for SIGHUP, SIGTERM and SIGINT (once, first thing
// in main); SIGPIPE is ignored, so a write to a closed line fails instead.
void InstallSignalHandlers();
// Returns true once a hang-up signal has arrived (or NoteTerminalHangup was
// called).
bool HangupReceived();
// The program's own terminal went away, found by reading it: the same as a
// hang-up signal arriving (which the system may send a moment later, or not).
void NoteTerminalHangup();
// Returns true once a terminate or interrupt signal has arrived.
bool TerminateRequested();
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
// Tests.
void ResetSignalsForTests();

// SPDX-License-Identifier: MIT
// A death by a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT,
// SIGSYS, SIGTRAP: a fault inside the program) is its last act, and the
// handler does what can still be done with the calls a signal handler may
// make: what the program
// changed on the sysop's terminal is put back, a dated record naming the
// source and the signal is appended to ERROR.LOG, and the signal then takes
// its default course (a core dump where the system keeps them, and the
// status a board sees).
#pragma once

#include <string_view>

namespace doorkit {

// What must be undone on the way out (the terminal view's modes); null for
// none. Only calls a signal handler may make.
using FatalSignalCleanup = void (*)();
void SetFatalSignalCleanup(FatalSignalCleanup cleanup);

// From now on a fatal signal leaves a record in ERROR.LOG (the program's
// own run; a test or a door built on the kit that does not ask for it gets
// the cleanup alone).
void RecordFatalSignals();

// Who the record names ("Node 3", "Setup"), as the sysop's messages do. The
// record's time is the local time with the offset from UTC of this moment.
void SetFatalSignalSource(std::string_view source);

// The record's lines for a signal at a moment (seconds since the epoch, with
// the offset from UTC in seconds), CR LF each, into buffer; the length. For
// the handler, and for tests of its form.
std::size_t FormatFatalSignalRecord(int sig, long long epochSeconds, long utcOffsetSeconds, char* buffer,
                                    std::size_t size);

}  // namespace doorkit

// SPDX-License-Identifier: MIT
// The platform's hooks for tests, kept out of the installed headers: a
// scripted keyboard, a fresh screen, a program stop that throws instead of
// ending the process, a test clock, and the process-wide state put back.
// The kit's own code uses TestClockActive to know a test clock runs.
#pragma once

#include <cstdint>
#include <string_view>

namespace doorkit {

struct TimeOfDay;
struct CalendarDate;

// The keyboard reads these bytes first (extended keys as "\0" + scan).
void PushTestKeys(std::string_view keys);
void ResetKeyboardForTests();

// A fresh screen (blank, full window, cursor home, attribute 7).
void ResetConsoleForTests();

// Instead of ending the process, StopProgram throws ProgramStopped after the
// handlers have run (the exit code is in Termination()).
struct ProgramStopped {
  std::int16_t exitCode;
};
void SetStopThrowsForTests(bool enabled);
// Forgets the handler chain and the termination state.
void ResetProgramStopForTests();

// The test clock replaces the real one from now on, starting at this time
// of day and date (2026-12-22 when none is given).
void UseTestClock(TimeOfDay time, CalendarDate date);
void UseTestClock(TimeOfDay time);
// The test clock moves on by ms milliseconds, the monotonic count too.
void AdvanceTestClock(int ms);
// The test clock's time of day (and date) jumps by ms, forward or back, as
// when daylight saving begins or ends; the monotonic count stays.
void ShiftTestTimeOfDay(int ms);
// The real clock again, and whether the test clock is in use.
void UseRealClock();
bool TestClockActive();

// No pending signal, no notice.
void ResetSignalsForTests();

// Tests that give a child process a pseudo-terminal of its own as its
// controlling terminal: the view may start again there.
void AllowTerminalViewForTests();

}  // namespace doorkit

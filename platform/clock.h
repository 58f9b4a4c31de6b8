// Time of day, the date and waits. A test clock replaces the real one: its
// waits advance it at once.
#pragma once

#include <cstdint>

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};
struct CalendarDate {
  int year = 0, month = 0, day = 0;
};

// Returns the local time of day (the test clock's, when one is in use).
TimeOfDay GetTimeOfDay();
// Returns the local date (the test clock's, when one is in use).
CalendarDate GetDate();
// Waits ms milliseconds (the before-wait hooks run first: the view is drawn,
// queued output handed on). A hang-up, terminate or interrupt signal,
// whether it came before or during the wait, stops the program at once
// through the exit handlers; while they run, the wait is kept whole.
void Delay(int ms);

// Runs the before-wait hooks, then blocks
// until one of the descriptors (entries < 0 are ignored) is readable or
// has hung up, a signal arrived, or timeoutMs passed. Returns true when a
// descriptor is ready. Under the test clock it does not block: the clock
// advances by the timeout when nothing is ready.
// At most kMaxWaitDescriptors of them are looked at. When offering is given,
// offering[i] tells whether fds[i] offered bytes with no hang-up or error.
constexpr int kMaxWaitDescriptors = 4;
bool WaitForInput(const int* fds, int count, int timeoutMs, bool* offering = nullptr);
// The same, waiting until marginMs past the next second of the time of day.
// One timer, armed for that moment, serves every such wait until it comes: a
// wait that input ends costs no timer of its own.
bool WaitForInputUntilNextSecond(const int* fds, int count, int marginMs, bool* offering = nullptr);

// Monotonic milliseconds, for measuring and for every elapsed time: they
// never jump, whatever the time of day does (midnight, daylight saving, the
// clock set by hand).
std::int64_t MonotonicMs();

// Tests: the test clock replaces the real one from now on, starting at this
// time of day and date.
void UseTestClock(TimeOfDay time, CalendarDate date = {2026, 12, 22});
// Tests: the test clock moves on by ms milliseconds, the monotonic count too.
void AdvanceTestClock(int ms);
// The test clock's time of day (and date) jumps by ms, forward or back, as
// when daylight saving begins or ends; the monotonic count stays.
void ShiftTestTimeOfDay(int ms);
// Tests: the real clock again, and whether the test clock is in use.
void UseRealClock();
bool TestClockActive();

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

TimeOfDay GetTimeOfDay();
CalendarDate GetDate();
// Waits ms milliseconds (the before-wait hooks run and the terminal view is
// brought up to date first).
void Delay(int ms);

// Runs the before-wait hooks and brings the view up to date, then blocks
// until one of the descriptors (entries < 0 are ignored) is readable or
// has hung up, a signal arrived, or timeoutMs passed. Returns true when a
// descriptor is ready. Under the test clock it does not block: the clock
// advances by the timeout when nothing is ready.
bool WaitForInput(const int* fds, int count, int timeoutMs);

// Monotonic milliseconds, for measuring.
std::int64_t MonotonicMs();

void UseTestClock(TimeOfDay time, CalendarDate date = {2026, 12, 22});
void AdvanceTestClock(int ms);
void UseRealClock();
bool TestClockActive();

// SPDX-License-Identifier: MIT
// Time of day, the date and waits. A test clock replaces the real one: its
// waits advance it at once.
#pragma once

#include <cstdint>

#include "doorkit/platform/wait_sources.h"

namespace doorkit {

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
// queued output handed on; the wait sources are served meanwhile). A
// hang-up, terminate or interrupt signal, whether it came before or during
// the wait, stops the program at once through the exit handlers; while they
// run, the wait is kept whole.
void Delay(int ms);

// The one wait every wait of the program is made of. It runs the
// before-wait hooks, then sleeps until the first of: a descriptor of the
// request readable or hung up, its deadline, the next second of the time of
// day (when asked), a signal, and whatever the wait sources want
// (platform/wait_sources.h: the sysop's keyboard, the line's pending output),
// which it then serves. One timer, armed for the next second, stands for
// every wait that ends there, so a wait that input ends arms no timer of its
// own. Under the test clock nothing blocks: when nothing is ready the clock
// advances to the first deadline.
constexpr int kMaxWaitDescriptors = 4;
// How long past a whole second a wait for the status line's clock ends, so
// that the time of day (in hundredths) shows the new second there.
constexpr int kSecondMarginMs = 15;
struct WaitRequest {
  const int* fds = nullptr;  // at most kMaxWaitDescriptors; entries < 0 are ignored
  int count = 0;
  int writeFd = -1;                       // room for output on it (or a hang-up) ends the wait too
  int hangupFd = -1;                      // its hang-up or error alone ends the wait too
  std::int64_t deadlineMs = kNoDeadline;  // a moment of MonotonicMs()
  int secondMarginMs = -1;                // >= 0: also this long past the next whole second
};
struct WaitResult {
  bool ready = false;                          // one of the request's descriptors
  bool offering[kMaxWaitDescriptors] = {};     // that one offered bytes, with no hang-up or error
  bool writable = false;                       // writeFd has room, hung up or failed
  bool hungUp = false;                         // hangupFd hung up or failed
};
WaitResult WaitForEvents(const WaitRequest& request);

// A wait for the descriptors for timeoutMs (< 0: no end of its own); true
// when one of them is ready. When offering is given, offering[i] tells
// whether fds[i] offered bytes with no hang-up or error.
bool WaitForInput(const int* fds, int count, int timeoutMs, bool* offering = nullptr);

// Monotonic milliseconds, for measuring and for every elapsed time: they
// never jump, whatever the time of day does (midnight, daylight saving, the
// clock set by hand).
std::int64_t MonotonicMs();

}  // namespace doorkit

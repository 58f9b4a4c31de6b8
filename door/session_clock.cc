// SPDX-License-Identifier: MIT
// The session clock: time elapsed since the session began and the minutes
// the caller has left, in whole seconds of the monotonic clock.
#include "doorkit/door/session_clock.h"

#include "doorkit/door/session.h"
#include "doorkit/platform/clock.h"

namespace doorkit {

Elapsed ElapsedTime() {
  std::int64_t d = (MonotonicMs() - Door.StartMs) / 1000;
  if (d < 0) d = 0;
  Elapsed e;
  e.hours = static_cast<std::int32_t>(d / 3600);
  e.minutes = static_cast<std::int32_t>(d / 60 % 60);
  e.seconds = static_cast<std::int32_t>(d % 60);
  return e;
}

std::int16_t MinutesLeft() {
  Elapsed e = ElapsedTime();
  return static_cast<std::int16_t>(Door.MinutesAllowed + Door.SysopTimeAdjust - (60 * e.hours + e.minutes));
}

}  // namespace doorkit

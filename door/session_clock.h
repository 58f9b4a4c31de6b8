// SPDX-License-Identifier: MIT
// The session clock: time elapsed since the start and minutes left.
#pragma once

#include <cstdint>

namespace doorkit {

struct Elapsed {
  std::int32_t hours = 0, minutes = 0, seconds = 0;
};

// Whole hours, minutes and seconds since the session's start, from the
// monotonic clock.
Elapsed ElapsedTime();
// Returns the caller's whole minutes left: the minutes allowed, with the
// sysop's F7 and F8, less the elapsed time (negative once over).
std::int16_t MinutesLeft();

}  // namespace doorkit

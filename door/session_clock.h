// The session clock: time elapsed since the start and minutes left.
#pragma once

#include <cstdint>

struct Elapsed {
  std::int32_t hours = 0, minutes = 0, seconds = 0;
};

// Whole hours, minutes and seconds since the session's start, from the
// monotonic clock.
Elapsed ElapsedTime();
std::int16_t MinutesLeft();

// The session clock: time elapsed since the start and minutes left.
#pragma once

#include <cstdint>

struct Elapsed {
  std::int32_t hours = 0, minutes = 0, seconds = 0;
};

Elapsed ElapsedTime(int nowHour, int nowMinute, int nowSecond,
                    int startHour, int startMinute, int startSecond);
std::int16_t MinutesLeft();

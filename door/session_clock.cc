// The session clock: time elapsed since the session began and the minutes
// the caller has left. Whole seconds of the time of day; the date is not
// used, so a session may pass midnight once.
#include "door/session_clock.h"

#include "door/session.h"
#include "platform/clock.h"

Elapsed ElapsedTime(int nowHour, int nowMinute, int nowSecond, int startHour, int startMinute,
                    int startSecond) {
  std::int32_t hour = nowHour;
  if (hour < startHour) hour += 24;  // past midnight
  std::int32_t d = (hour * 3600 + nowMinute * 60 + nowSecond) -
                   (static_cast<std::int32_t>(startHour) * 3600 + startMinute * 60 + startSecond);
  Elapsed e;
  e.hours = d >= 3600 ? d / 3600 : 0;
  d -= (d / 3600) * 3600;
  e.minutes = d >= 60 ? d / 60 : 0;
  d -= (d / 60) * 60;
  e.seconds = d;
  return e;
}

std::int16_t MinutesLeft() {
  TimeOfDay now = GetTimeOfDay();
  Elapsed e = ElapsedTime(now.hour, now.minute, now.second, Door.StartHour, Door.StartMinute, Door.StartSecond);
  return static_cast<std::int16_t>(Door.MinutesAllowed + Door.SysopTimeAdjust - (60 * e.hours + e.minutes));
}

// SPDX-License-Identifier: MIT
// The session clock: elapsed time and the minutes left come from the
// monotonic clock, so that a time of day that jumps (midnight, daylight
// saving, the clock set by hand) changes nothing of the caller's time.
#include "doorkit/door/session_clock.h"

#include "door_io_fixture.h"
#include "doorkit/platform/test_hooks.h"

using namespace doorkit;

namespace {

class SessionClockTest : public DoorIoTest {
 protected:
  // A session that begins now on the test clock.
  void BeginAt(TimeOfDay t) {
    UseTestClock(t);
    Door.StartMs = MonotonicMs() - t.hundredths * 10;
  }
};

TEST_F(SessionClockTest, ElapsedIsCountedInWholeSecondsAcrossMidnight) {
  BeginAt({23, 50, 0, 0});
  AdvanceTestClock(15 * 60 * 1000);  // 00:05 the next day
  Elapsed e = ElapsedTime();
  EXPECT_EQ((std::vector<int>{e.hours, e.minutes, e.seconds}), (std::vector<int>{0, 15, 0}));
  AdvanceTestClock((3 * 3600 + 14 * 60 + 30) * 1000 + 999);
  e = ElapsedTime();
  EXPECT_EQ((std::vector<int>{e.hours, e.minutes, e.seconds}), (std::vector<int>{3, 29, 30}));
  // A start in the middle of a second counts from that second, as the time
  // of day does: the seconds turn with the clock's.
  BeginAt({12, 0, 0, 60});
  AdvanceTestClock(400);
  EXPECT_EQ(ElapsedTime().seconds, 1);
}

TEST_F(SessionClockTest, MinutesLeft) {
  BeginAt({12, 0, 0, 0});
  Door.MinutesAllowed = 10;
  Door.SysopTimeAdjust = 5;
  // F7 once on 10 minutes; seconds are dropped.
  AdvanceTestClock((11 * 60 + 59) * 1000);
  EXPECT_EQ(MinutesLeft(), 4);
  AdvanceTestClock(1000);
  EXPECT_EQ(MinutesLeft(), 3);
  // The allowance may fall below zero.
  Door.SysopTimeAdjust = -15;
  EXPECT_EQ(MinutesLeft(), -17);
}

// The night the clocks go forward or back, and a sysop who sets the clock:
// the caller neither loses nor gains time; the status line's clock goes on
// counting down second by second.
TEST_F(SessionClockTest, TimeOfDayThatJumpsChangesNothing) {
  for (int jump : {3600 * 1000, -3600 * 1000, -23 * 3600 * 1000, 90 * 1000}) {
    SCOPED_TRACE(jump);
    BeginAt({1, 59, 0, 0});
    Door.MinutesAllowed = 30;
    Door.SysopTimeAdjust = 0;
    AdvanceTestClock(10 * 60 * 1000);
    ASSERT_EQ(MinutesLeft(), 20);
    ShiftTestTimeOfDay(jump);
    EXPECT_EQ(MinutesLeft(), 20);
    Elapsed e = ElapsedTime();
    EXPECT_EQ((std::vector<int>{e.hours, e.minutes, e.seconds}), (std::vector<int>{0, 10, 0}));
    AdvanceTestClock(60 * 1000);
    EXPECT_EQ(MinutesLeft(), 19);
  }
}

}  // namespace

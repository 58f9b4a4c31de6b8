// The session clock: elapsed time over midnight and the minutes left.
#include "door/session_clock.h"

#include "door_io_fixture.h"

namespace {

class SessionClockTest : public DoorIoTest {};

TEST(ElapsedTimeTest, Table) {
  struct Case {
    int now[3], start[3];
    int hours, minutes, seconds;
  };
  const Case cases[] = {
      {{0, 5, 0}, {23, 50, 0}, 0, 15, 0},    // past midnight
      {{13, 25, 7}, {12, 0, 0}, 1, 25, 7},
      {{12, 0, 59}, {12, 0, 0}, 0, 0, 59},
      {{12, 0, 0}, {12, 0, 0}, 0, 0, 0},
      {{2, 0, 0}, {22, 30, 30}, 3, 29, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start[0] << ":" << c.start[1] << " to " << c.now[0] << ":" << c.now[1]);
    Elapsed e = ElapsedTime(c.now[0], c.now[1], c.now[2], c.start[0], c.start[1], c.start[2]);
    EXPECT_EQ(e.hours, c.hours);
    EXPECT_EQ(e.minutes, c.minutes);
    EXPECT_EQ(e.seconds, c.seconds);
  }
}

TEST_F(SessionClockTest, MinutesLeft) {
  Door.StartHour = 23;
  Door.StartMinute = 50;
  Door.MinutesAllowed = 30;
  UseTestClock({0, 5, 0, 0});
  EXPECT_EQ(MinutesLeft(), 15);

  // F7 once on 10 minutes; seconds are dropped.
  Door.StartHour = 12;
  Door.StartMinute = 0;
  Door.MinutesAllowed = 10;
  Door.SysopTimeAdjust = 5;
  UseTestClock({12, 11, 59, 0});
  EXPECT_EQ(MinutesLeft(), 4);
  UseTestClock({12, 12, 0, 0});
  EXPECT_EQ(MinutesLeft(), 3);
  // The allowance may fall below zero.
  Door.SysopTimeAdjust = -15;
  EXPECT_EQ(MinutesLeft(), -17);
}

}  // namespace

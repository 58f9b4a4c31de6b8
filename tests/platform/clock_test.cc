// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>

#include "doorkit/platform/clock.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/signals.h"
#include "doorkit/platform/test_hooks.h"

using namespace doorkit;

namespace {

class TestClock : public ::testing::Test {
 protected:
  void SetUp() override { ResetConsoleForTests(); }
  void TearDown() override { UseRealClock(); }
};

TEST_F(TestClock, WaitsAdvanceAtOnceAndCarryOverMidnight) {
  UseTestClock({23, 59, 59, 50}, {2026, 12, 31});
  EXPECT_TRUE(TestClockActive());
  std::int64_t start = MonotonicMs();
  Delay(1000);
  TimeOfDay t = GetTimeOfDay();
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.hundredths, 50);
  CalendarDate d = GetDate();
  EXPECT_EQ(d.year, 2027);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 1);
  EXPECT_EQ(MonotonicMs() - start, 1000);  // measuring does not wrap at midnight
  UseTestClock({23, 0, 0}, {2028, 2, 28});
  AdvanceTestClock(2 * 3600 * 1000);
  EXPECT_EQ(GetDate().day, 29);  // a leap year
  EXPECT_EQ(GetTimeOfDay().hour, 1);
}

TEST_F(TestClock, WaitForInputReportsReadyOrAdvances) {
  UseTestClock({10, 0, 0});
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  int watched[2] = {-1, fds[0]};
  EXPECT_FALSE(WaitForInput(watched, 2, 500));
  EXPECT_EQ(GetTimeOfDay().hundredths, 50);
  ASSERT_EQ(::write(fds[1], "k", 1), 1);
  EXPECT_TRUE(WaitForInput(watched, 2, 500));
  EXPECT_EQ(GetTimeOfDay().hundredths, 50);  // nothing waited
  ::close(fds[1]);
  char c;
  ASSERT_EQ(::read(fds[0], &c, 1), 1);
  EXPECT_TRUE(WaitForInput(watched, 2, 500));  // a hung-up descriptor counts as ready
  ::close(fds[0]);
}

TEST(RealClock, SignalsAreNotedAndWakeAWait) {
  UseRealClock();
  InstallSignalHandlers();
  ResetSignalsForTests();
  ASSERT_GE(SignalWakeFd(), 0);
  EXPECT_FALSE(HangupReceived());
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::raise(SIGHUP);
  EXPECT_TRUE(HangupReceived());
  EXPECT_FALSE(TerminateRequested());
  // The wait returns at once (not after its ten minutes) and says no input.
  EXPECT_FALSE(WaitForInput(&fds[0], 1, 600000));
  std::raise(SIGTERM);
  EXPECT_TRUE(TerminateRequested());
  EXPECT_FALSE(WaitForInput(&fds[0], 1, 600000));
  std::raise(SIGINT);
  std::raise(SIGPIPE);  // ignored: the process goes on
  ResetSignalsForTests();
  EXPECT_FALSE(HangupReceived());
  EXPECT_FALSE(TerminateRequested());
  ASSERT_EQ(::write(fds[1], "k", 1), 1);
  EXPECT_TRUE(WaitForInput(&fds[0], 1, 600000));
  ::close(fds[0]);
  ::close(fds[1]);
  TimeOfDay t = GetTimeOfDay();
  EXPECT_GE(t.hour, 0);
  EXPECT_LT(t.hour, 24);
  EXPECT_GE(GetDate().year, 2024);
}

// The wall clock in milliseconds.
std::int64_t WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The one wait, asked to end at the next second too.
bool WaitForInputUntilNextSecond(const int* fds, int count, int marginMs, bool* offering) {
  WaitRequest request;
  request.fds = fds;
  request.count = count;
  request.secondMarginMs = marginMs;
  const WaitResult result = WaitForEvents(request);
  for (int i = 0; i < count; ++i) offering[i] = result.offering[i];
  return result.ready;
}

TEST(RealClock, WaitUntilTheNextSecondEndsThenOrAtInput) {
  UseRealClock();
  InstallSignalHandlers();
  ResetSignalsForTests();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  int watched[2] = {fds[0], -1};
  bool offering[2] = {true, true};
  constexpr int kMargin = 15;
  // Waits that nothing ends, one after another: each ends just past the next
  // second, neither early nor late (a timer that fired is armed again).
  for (int i = 0; i < 2; ++i) {
    const std::int64_t start = WallMs();
    const std::int64_t moment = (start / 1000 + 1) * 1000 + kMargin;
    EXPECT_FALSE(WaitForInputUntilNextSecond(watched, 2, kMargin, offering));
    const std::int64_t end = WallMs();
    EXPECT_GE(end, moment - 2) << "wait " << i;
    EXPECT_LT(end, moment + 300) << "wait " << i;
    EXPECT_FALSE(offering[0]);
    EXPECT_FALSE(offering[1]);
  }
  // Input ends a wait at once and says which descriptor offers it; the next
  // wait in the same second still ends at that second's end.
  const std::int64_t start = WallMs();
  if (start % 1000 > 700) ::usleep(static_cast<useconds_t>((1000 - start % 1000 + 50) * 1000));
  const std::int64_t moment = (WallMs() / 1000 + 1) * 1000 + kMargin;
  ASSERT_EQ(::write(fds[1], "k", 1), 1);
  EXPECT_TRUE(WaitForInputUntilNextSecond(watched, 2, kMargin, offering));
  EXPECT_TRUE(offering[0]);
  EXPECT_LT(WallMs(), moment - kMargin);
  char c;
  ASSERT_EQ(::read(fds[0], &c, 1), 1);
  EXPECT_FALSE(WaitForInputUntilNextSecond(watched, 2, kMargin, offering));
  EXPECT_GE(WallMs(), moment - 2);
  EXPECT_LT(WallMs(), moment + 300);
  // A signal ends the wait at once; a hung-up descriptor is ready but offers
  // nothing.
  std::raise(SIGTERM);
  const std::int64_t signalled = WallMs();
  EXPECT_FALSE(WaitForInputUntilNextSecond(watched, 2, 600, offering));
  EXPECT_LT(WallMs() - signalled, 200);
  ResetSignalsForTests();
  ::close(fds[1]);
  EXPECT_TRUE(WaitForInputUntilNextSecond(watched, 2, kMargin, offering));
  EXPECT_FALSE(offering[0]);
  ::close(fds[0]);
}

}  // namespace

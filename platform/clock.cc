#include "platform/clock.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <ctime>

#include "platform/before_wait.h"
#include "platform/signals.h"

namespace {

constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

bool gTestClock = false;
std::int64_t gTestMsOfDay = 0;
std::int64_t gTestElapsed = 0;  // milliseconds the test clock has advanced
CalendarDate gTestDate;

void NextDay(CalendarDate& d) {
  std::tm tm{};
  tm.tm_year = d.year - 1900;
  tm.tm_mon = d.month - 1;
  tm.tm_mday = d.day + 1;
  tm.tm_hour = 12;
  ::timegm(&tm);  // normalises the day past the month's end
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
}

void PreviousDay(CalendarDate& d) {
  std::tm tm{};
  tm.tm_year = d.year - 1900;
  tm.tm_mon = d.month - 1;
  tm.tm_mday = d.day - 1;
  tm.tm_hour = 12;
  ::timegm(&tm);  // normalises a day before the month's first
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
}

// The local time of the current second: the key wait asks for the time of
// day many times a second, and the conversion is the same within a second.
std::tm LocalNow(long& nanoseconds) {
  static thread_local time_t convertedSecond = -1;
  static thread_local std::tm converted{};
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  if (ts.tv_sec != convertedSecond) {
    ::localtime_r(&ts.tv_sec, &converted);
    convertedSecond = ts.tv_sec;
  }
  nanoseconds = ts.tv_nsec;
  return converted;
}

void DrainWake() {
  int fd = SignalWakeFd();
  if (fd < 0) return;
  char buf[64];
  while (::read(fd, buf, sizeof buf) > 0) {
  }
}

// The timer that ends the key wait's slices at the next second of the time
// of day: armed once for that moment, it stands for the timeout of every
// wait until then, so a wait that input ends sets and cancels no timer of
// its own. One-shot on the monotonic clock, armed again after it fires.
struct SecondTimer {
  int fd = -1;
  bool unavailable = false;
  std::int64_t armedNs = 0;  // its monotonic expiry (one past is never the moment a wait wants)
};
SecondTimer gSecondTimer;
// How far the moment a wait wants may differ from the armed one and still
// be taken as the same (the two clocks are read one after the other).
constexpr std::int64_t kSameMomentNs = 2'000'000;

std::int64_t NowNs(clockid_t clock) {
  timespec ts{};
  ::clock_gettime(clock, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The timer's descriptor, armed for the next second of the time of day plus
// marginMs; -1 when the system gives no timer.
int ArmSecondTimer(int marginMs) {
  SecondTimer& t = gSecondTimer;
  if (t.unavailable) return -1;
  if (t.fd < 0) {
    t.fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (t.fd < 0) {
      t.unavailable = true;
      return -1;
    }
  }
  const std::int64_t monotonic = NowNs(CLOCK_MONOTONIC);
  const std::int64_t intoSecond = NowNs(CLOCK_REALTIME) % 1'000'000'000;
  const std::int64_t wanted = monotonic + (1'000'000'000 - intoSecond) + std::int64_t{marginMs} * 1'000'000;
  if (t.armedNs - wanted < kSameMomentNs && wanted - t.armedNs < kSameMomentNs) return t.fd;
  itimerspec when{};
  when.it_value.tv_sec = static_cast<time_t>(wanted / 1'000'000'000);
  when.it_value.tv_nsec = static_cast<long>(wanted % 1'000'000'000);
  if (::timerfd_settime(t.fd, TFD_TIMER_ABSTIME, &when, nullptr) != 0) {
    ::close(t.fd);
    t = SecondTimer{};
    t.unavailable = true;
    return -1;
  }
  t.armedNs = wanted;
  return t.fd;
}

// Polls the descriptors given (and the signal descriptor, and timer when it
// is not -1) with the timeout; see WaitForInput.
bool PollForInput(const int* fds, int count, int timeout, int timer, bool* offering) {
  std::array<pollfd, kMaxWaitDescriptors + 2> polled{};  // and the signal descriptor and timer
  std::array<int, kMaxWaitDescriptors> slot{};             // which fds entry each polled one is
  std::size_t given = 0;
  for (int i = 0; i < count && i < kMaxWaitDescriptors; ++i) {
    if (offering) offering[i] = false;
    if (fds[i] >= 0) {
      slot[given] = i;
      polled[given++] = pollfd{fds[i], POLLIN, 0};
    }
  }
  std::size_t size = given;
  const std::size_t wakeAt = size;
  if (!gTestClock && SignalWakeFd() >= 0) polled[size++] = pollfd{SignalWakeFd(), POLLIN, 0};
  const std::size_t timerAt = size;
  if (timer >= 0) polled[size++] = pollfd{timer, POLLIN, 0};
  int n = ::poll(polled.data(), static_cast<nfds_t>(size), timeout);
  if (n < 0) return false;  // a signal arrived
  bool ready = false;
  for (std::size_t i = 0; i < given; ++i) {
    if (polled[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) ready = true;
    if (offering) offering[slot[i]] = polled[i].revents == POLLIN;
  }
  if (wakeAt < timerAt && polled[wakeAt].revents != 0) DrainWake();
  if (timer >= 0 && polled[timerAt].revents != 0) {
    std::uint64_t expirations = 0;
    (void)::read(timer, &expirations, sizeof expirations);
  }
  return ready;
}

}  // namespace

TimeOfDay GetTimeOfDay() {
  if (gTestClock) {
    std::int64_t ms = gTestMsOfDay;
    return TimeOfDay{static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                     static_cast<int>(ms / 1000 % 60), static_cast<int>(ms / 10 % 100)};
  }
  long ns = 0;
  std::tm tm = LocalNow(ns);
  return TimeOfDay{tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ns / 10000000)};
}

CalendarDate GetDate() {
  if (gTestClock) return gTestDate;
  long ns = 0;
  std::tm tm = LocalNow(ns);
  return CalendarDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

void Delay(int ms) {
  RunBeforeWaitHooks();
  StopIfSignalled();
  if (ms <= 0) return;
  if (gTestClock) {
    AdvanceTestClock(ms);
    return;
  }
  // A hang-up, terminate or interrupt signal ends the wait at once and stops
  // the program; while the exit handlers run, the whole wait is kept.
  const std::int64_t end = MonotonicMs() + ms;
  for (std::int64_t now = MonotonicMs(); now < end; now = MonotonicMs()) {
    pollfd wake{SignalWakeFd(), POLLIN, 0};
    const int left = static_cast<int>(end - now);
    const bool woken = ::poll(&wake, wake.fd >= 0 ? 1 : 0, left) > 0;
    if (woken) DrainWake();
    StopIfSignalled();
    if (woken) RunBeforeWaitHooks();  // a resize is redrawn at once, not after the wait
  }
}

bool WaitForInput(const int* fds, int count, int timeoutMs, bool* offering) {
  RunBeforeWaitHooks();
  const int timeout = gTestClock ? 0 : (timeoutMs < 0 ? -1 : timeoutMs);
  const bool ready = PollForInput(fds, count, timeout, -1, offering);
  if (!ready && gTestClock && timeoutMs > 0) AdvanceTestClock(timeoutMs);
  return ready;
}

bool WaitForInputUntilNextSecond(const int* fds, int count, int marginMs, bool* offering) {
  const int timer = gTestClock ? -1 : ArmSecondTimer(marginMs);
  if (timer < 0) return WaitForInput(fds, count, 1000 - GetTimeOfDay().hundredths * 10 + marginMs, offering);
  RunBeforeWaitHooks();
  return PollForInput(fds, count, -1, timer, offering);
}

std::int64_t MonotonicMs() {
  if (gTestClock) {
    // The test clock's own count, so that measured waits agree with it.
    return gTestElapsed;
  }
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void UseTestClock(TimeOfDay time, CalendarDate date) {
  gTestClock = true;
  gTestMsOfDay = ((static_cast<std::int64_t>(time.hour) * 60 + time.minute) * 60 + time.second) * 1000 +
                 time.hundredths * 10;
  gTestDate = date;
}

void AdvanceTestClock(int ms) {
  if (ms <= 0) return;
  gTestElapsed += ms;
  gTestMsOfDay += ms;
  while (gTestMsOfDay >= kDayMs) {
    gTestMsOfDay -= kDayMs;
    NextDay(gTestDate);
  }
}

void ShiftTestTimeOfDay(int ms) {
  gTestMsOfDay += ms;
  while (gTestMsOfDay >= kDayMs) {
    gTestMsOfDay -= kDayMs;
    NextDay(gTestDate);
  }
  while (gTestMsOfDay < 0) {
    gTestMsOfDay += kDayMs;
    PreviousDay(gTestDate);
  }
}

void UseRealClock() { gTestClock = false; }
bool TestClockActive() { return gTestClock; }

// SPDX-License-Identifier: MIT
#include "doorkit/platform/clock.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>

#include "doorkit/platform/before_wait.h"
#include "doorkit/platform/signals.h"
#include "doorkit/platform/test_hooks.h"

namespace doorkit {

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

// The timer that ends waits at the next second of the time of day: armed
// once for that moment, it stands for the timeout of every wait until then,
// so a wait that input ends sets and cancels no timer of its own. One-shot on
// the monotonic clock, armed again after it fires.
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

// The monotonic moment, in nanoseconds, marginMs past the next second of the
// time of day.
std::int64_t NextSecondNs(int marginMs) {
  const std::int64_t monotonic = NowNs(CLOCK_MONOTONIC);
  const std::int64_t intoSecond = NowNs(CLOCK_REALTIME) % 1'000'000'000;
  return monotonic + (1'000'000'000 - intoSecond) + std::int64_t{marginMs} * 1'000'000;
}

// The timer's descriptor, armed for the moment; -1 when the system gives no
// timer.
int ArmSecondTimer(std::int64_t wanted) {
  SecondTimer& t = gSecondTimer;
  if (t.unavailable) return -1;
  if (t.fd < 0) {
    t.fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (t.fd < 0) {
      t.unavailable = true;
      return -1;
    }
  }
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

// A source readable this many waits in a row for nothing is left out of the
// next one, which then ends within kLeftOutMs.
constexpr int kIdleReadinessLimit = 3;
constexpr std::int64_t kLeftOutMs = 1000;

constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;

// A wait source as one wait polls it.
struct Polled {
  WaitWant want;
  int read = -1, write = -1;  // its entries in the poll, -1 for none
  bool leftOut = false;
};

}  // namespace

WaitResult WaitForEvents(const WaitRequest& request) {
  RunBeforeWaitHooks();
  std::array<pollfd, kMaxWaitDescriptors + 2 * kMaxWaitSources + 4> polled{};
  nfds_t size = 0;
  auto add = [&](int fd, short events) {
    polled[size] = pollfd{fd, events, 0};
    return static_cast<int>(size++);
  };
  std::array<int, kMaxWaitDescriptors> slot{};  // the poll entry of each of the request's descriptors
  for (int i = 0; i < kMaxWaitDescriptors; ++i)
    slot[static_cast<std::size_t>(i)] = i < request.count && request.fds[i] >= 0 ? add(request.fds[i], POLLIN) : -1;

  const int writable = request.writeFd >= 0 ? add(request.writeFd, POLLOUT) : -1;
  const int hangup = request.hangupFd >= 0 ? add(request.hangupFd, 0) : -1;

  std::array<Polled, kMaxWaitSources> sources{};
  const int sourceCount = WaitSourceCount();
  std::int64_t deadline = request.deadlineMs;
  const std::int64_t now = MonotonicMs();
  for (int i = 0; i < sourceCount; ++i) {
    Polled& p = sources[static_cast<std::size_t>(i)];
    WaitSourceAt(i)->want(p.want);
    if (p.want.readFd >= 0) {
      p.leftOut = WaitSourceIdleReadiness(i) >= kIdleReadinessLimit;
      if (p.leftOut) deadline = std::min(deadline, now + kLeftOutMs);
      else p.read = add(p.want.readFd, POLLIN);
    }
    if (p.want.writeFd >= 0) p.write = add(p.want.writeFd, POLLOUT);
    deadline = std::min(deadline, p.want.deadlineMs);
  }
  const int wake = !gTestClock && SignalWakeFd() >= 0 ? add(SignalWakeFd(), POLLIN) : -1;

  // The next second, as a moment of MonotonicMs().
  std::int64_t secondAt = kNoDeadline;
  std::int64_t secondNs = 0;
  if (request.secondMarginMs >= 0) {
    if (gTestClock) {
      secondAt = now + 1000 - gTestMsOfDay % 1000 + request.secondMarginMs;
    } else {
      secondNs = NextSecondNs(request.secondMarginMs);
      secondAt = (secondNs + 999'999) / 1'000'000;
    }
  }
  int timer = -1;
  int timeout = -1;
  if (gTestClock) {
    timeout = 0;
  } else if (secondAt <= deadline && (timer = ArmSecondTimer(secondNs)) >= 0) {
    timer = add(timer, POLLIN);
  } else if (const std::int64_t end = std::min(deadline, secondAt); end != kNoDeadline) {
    // Whole milliseconds from a count that drops the fraction: the sleep
    // ends at the deadline or just past it, never before.
    timeout = end <= now ? 0 : static_cast<int>(std::min<std::int64_t>(end - now, INT32_MAX));
  }

  WaitResult result;
  if (::poll(polled.data(), size, timeout) < 0) {
    for (pollfd& p : polled) p.revents = 0;  // a signal arrived
  }
  auto revents = [&](int at) -> short { return at < 0 ? 0 : polled[static_cast<std::size_t>(at)].revents; };
  bool anything = false;
  for (int i = 0; i < kMaxWaitDescriptors; ++i) {
    const short r = revents(slot[static_cast<std::size_t>(i)]);
    if (r & (POLLIN | kGone)) result.ready = true;
    if (i < request.count) result.offering[i] = r == POLLIN;
  }
  for (int i = 0; i < sourceCount; ++i) {
    const Polled& p = sources[static_cast<std::size_t>(i)];
    if ((revents(p.read) & (POLLIN | kGone)) || (revents(p.write) & (POLLOUT | kGone))) anything = true;
  }
  result.writable = (revents(writable) & (POLLOUT | kGone)) != 0;
  result.hungUp = (revents(hangup) & kGone) != 0;
  anything = anything || result.ready || result.writable || result.hungUp;
  if (revents(wake) != 0) DrainWake();
  if (revents(timer) != 0) {
    std::uint64_t expirations = 0;
    (void)::read(polled[static_cast<std::size_t>(timer)].fd, &expirations, sizeof expirations);
  }
  if (gTestClock && !anything) {
    const std::int64_t end = std::min(deadline, secondAt);
    if (end != kNoDeadline && end > now) AdvanceTestClock(static_cast<int>(std::min<std::int64_t>(end - now, INT32_MAX)));
  }

  const std::int64_t after = MonotonicMs();
  for (int i = 0; i < sourceCount; ++i) {
    const Polled& p = sources[static_cast<std::size_t>(i)];
    WaitFound found;
    found.readable = (revents(p.read) & (POLLIN | kGone)) != 0;
    found.writable = (revents(p.write) & (POLLOUT | kGone)) != 0;
    found.deadlinePassed = after >= p.want.deadlineMs;
    found.quiet = p.read >= 0 && !found.readable;
    const bool gave =
        (found.readable || found.writable || found.deadlinePassed || found.quiet) && WaitSourceAt(i)->serve(found);
    int& idle = WaitSourceIdleReadiness(i);
    if (p.leftOut || gave) {
      idle = 0;
    } else if (found.readable) {
      ++idle;
    }
  }
  return result;
}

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
  WaitRequest request;
  request.deadlineMs = MonotonicMs() + ms;
  while (MonotonicMs() < request.deadlineMs) {
    (void)WaitForEvents(request);
    StopIfSignalled();
  }
}

bool WaitForInput(const int* fds, int count, int timeoutMs, bool* offering) {
  WaitRequest request;
  request.fds = fds;
  request.count = std::min(count, kMaxWaitDescriptors);
  if (timeoutMs >= 0) request.deadlineMs = MonotonicMs() + timeoutMs;
  const WaitResult result = WaitForEvents(request);
  if (offering)
    for (int i = 0; i < request.count; ++i) offering[i] = result.offering[i];
  return result.ready;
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

void UseTestClock(TimeOfDay time) { UseTestClock(time, CalendarDate{2026, 12, 22}); }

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

}  // namespace doorkit

// SPDX-License-Identifier: MIT
#include "doorkit/platform/file_queue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>

#include "doorkit/platform/clock.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/signals.h"
#include "doorkit/platform/test_hooks.h"

namespace doorkit {

namespace {

// The timer that ends the blocking wait fires again this often until the
// wait has seen it, should it fire before the wait began.
constexpr int kRepeatMs = 10;

// The signal handlers restart a blocking flock(), so the wait is ended by a
// timer of its own instead, whose signal does not restart it: at the end of
// the wait, and 1 ms after a hang-up, terminate or interrupt signal. Its
// signal is a real-time one, handled only during the wait (whatever handled
// it before is put back after), so that a door's own alarm() is left alone.
// The timer signals the thread that waits. It belongs to the thread that
// made it: a child made by fork() has none and makes its own, and another
// thread that waits makes one for itself.
timer_t gTimer{};
pid_t gTimerProcess = -1;
pid_t gTimerThread = -1;
volatile std::sig_atomic_t gWaiting = 0;

void OnTimer(int) {}

itimerspec FiringAfter(std::int64_t ms) {
  itimerspec t{};
  t.it_value.tv_sec = static_cast<time_t>(ms / 1000);
  t.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  t.it_interval.tv_nsec = kRepeatMs * 1000000L;
  return t;
}

bool HaveTimer() {
  const pid_t thread = ::gettid();
  if (gTimerProcess == ::getpid() && gTimerThread == thread) return true;
  if (gTimerProcess == ::getpid()) (void)::timer_delete(gTimer);
  gTimerProcess = gTimerThread = -1;
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = SIGRTMIN;
  event._sigev_un._tid = thread;
  if (::timer_create(CLOCK_MONOTONIC, &event, &gTimer) != 0) return false;
  gTimerProcess = ::getpid();
  gTimerThread = thread;
  return true;
}

// Called by the signal handlers: a stop signal that arrives just before the
// blocking call begins is seen at the timer's next firing.
void EndTheWaitSoon() {
  if (gWaiting == 0) return;
  const itimerspec soon = FiringAfter(1);
  (void)::timer_settime(gTimer, 0, &soon, nullptr);
}

bool StopSignalled() { return (HangupReceived() || TerminateRequested()) && !StopInProgress(); }

// Blocks until the turn comes, the time is up or a stop signal arrived.
bool WaitForTurn(int fd, int ms) {
  struct sigaction sa {}, before {};
  sa.sa_handler = OnTimer;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: the signal ends the blocking call
  if (::sigaction(SIGRTMIN, &sa, &before) != 0) return false;
  const std::int64_t end = MonotonicMs() + ms;
  gWaiting = 1;
  SetStopSignalNotice(EndTheWaitSoon);
  bool turn = false;
  for (;;) {
    const std::int64_t left = end - MonotonicMs();
    if (left <= 0) break;
    // Armed before the signals are looked at: a signal after the look
    // fires the timer again.
    const itimerspec deadline = FiringAfter(left);
    if (::timer_settime(gTimer, 0, &deadline, nullptr) != 0) break;
    if (StopSignalled()) break;
    if (::flock(fd, LOCK_EX) == 0) {
      turn = true;
      break;
    }
    if (errno != EINTR) break;
  }
  // Once the timer is off no signal of it is left to come: one that fired
  // has been handled on the way back from the call.
  const itimerspec off{};
  (void)::timer_settime(gTimer, 0, &off, nullptr);
  SetStopSignalNotice(nullptr);
  gWaiting = 0;
  (void)::sigaction(SIGRTMIN, &before, nullptr);
  return turn;
}

}  // namespace

int JoinFileQueue(const std::string& path, int ms) {
  // Opened without waiting (a named pipe would wait for a writer).
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  if (errno == EWOULDBLOCK && !TestClockActive() && HaveTimer() && WaitForTurn(fd, ms)) return fd;
  ::close(fd);
  StopIfSignalled();
  return -1;
}

void LeaveFileQueue(int fd) {
  if (fd >= 0) ::close(fd);  // the turn goes with the descriptor
}

}  // namespace doorkit

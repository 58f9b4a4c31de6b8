// SPDX-License-Identifier: MIT
#include "doorkit/platform/signals.h"

#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/test_hooks.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace doorkit {

namespace {

// Turns asynchronous signals into flags that ordinary code polls. The handler sets a flag, writes
// a byte to a pipe whose read end a poll can sleep on, and calls the optional notice; it ends
// nothing itself. StopIfSignalled later reads the flags and calls StopProgram. The hang-up and
// terminate flags stay set until the test reset, while taking a resize clears it.
volatile std::sig_atomic_t gHangup = 0;
volatile std::sig_atomic_t gTerminate = 0;
volatile std::sig_atomic_t gStopSignal = 0;
volatile std::sig_atomic_t gResized = 0;
int gWake[2] = {-1, -1};
std::atomic<StopSignalNotice> gNotice{nullptr};
// A lock inside the atomic could deadlock when a signal interrupts the thread holding it.
static_assert(std::atomic<StopSignalNotice>::is_always_lock_free);

// The signals that end the program in order, as SIGTERM does; the real-time
// ones above SIGRTMIN are added to them.
constexpr int kTerminateSignals[] = {SIGTERM,   SIGINT,  SIGQUIT, SIGXCPU, SIGUSR1, SIGUSR2,  SIGALRM,
                                     SIGPWR,    SIGVTALRM, SIGPROF, SIGIO,   SIGSTKFLT};

void OnSignal(int sig) {
  // The write below may change errno, which the interrupted code may be about to read.
  int saved = errno;
  if (sig == SIGHUP) {
    gHangup = 1;
  } else if (sig == SIGWINCH) {
    gResized = 1;
  } else {
    // Keeps the first signal only: SIGINT followed by SIGTERM leaves SIGINT in gStopSignal.
    if (gTerminate == 0) gStopSignal = sig;
    gTerminate = 1;
  }
  // The pipe is non-blocking, so a full one cannot hang the handler, and it is already readable
  // then.
  if (gWake[1] >= 0) {
    char b = 1;
    (void)!::write(gWake[1], &b, 1);
  }
  if (sig != SIGWINCH) {
    const StopSignalNotice notice = gNotice.load();
    if (notice != nullptr) notice();
  }
  errno = saved;
}

// The noting handler for a signal, with the pipe that wakes the waits.
void Note(int sig) {
  // One pipe serves every handled signal; if it cannot be made, both ends are -1 and the flags
  // still work.
  if (gWake[0] < 0 && ::pipe2(gWake, O_NONBLOCK | O_CLOEXEC) != 0) gWake[0] = gWake[1] = -1;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

void Ignore(int sig) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(sig, &ignore, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  Note(SIGHUP);
  for (int sig : kTerminateSignals) Note(sig);
  for (int sig = SIGRTMIN + 1; sig <= SIGRTMAX; ++sig) Note(sig);
  Ignore(SIGPIPE);
  Ignore(SIGXFSZ);
}

void WatchTerminalResize() { Note(SIGWINCH); }

bool TakeTerminalResize() {
  if (gResized == 0) return false;
  gResized = 0;
  return true;
}

bool HangupReceived() { return gHangup != 0; }

// Runs the handler directly, so the flag, the wake-up and the notice all happen.
void NoteTerminalHangup() { OnSignal(SIGHUP); }
bool TerminateRequested() { return gTerminate != 0; }
int StopSignal() { return gStopSignal; }

std::string SignalName(int sig) {
  if (sig > SIGRTMIN && sig <= SIGRTMAX) return "SIGRTMIN+" + std::to_string(sig - SIGRTMIN);
  if (sig == SIGRTMIN) return "SIGRTMIN";
  const char* abbreviation = ::sigabbrev_np(sig);
  return abbreviation != nullptr ? std::string("SIG") + abbreviation : "signal " + std::to_string(sig);
}

bool IsUsualStopSignal(int sig) { return sig == SIGTERM || sig == SIGINT; }

int SignalWakeFd() { return gWake[0]; }

void StopIfSignalled() {
  if ((gHangup != 0 || gTerminate != 0) && !StopInProgress()) StopProgram(0);
}

void SetStopSignalNotice(StopSignalNotice notice) { gNotice.store(notice); }

void ResetSignalsForTests() {
  gHangup = 0;
  gTerminate = 0;
  gStopSignal = 0;
  if (gWake[0] >= 0) {
    char buf[64];
    // Ends when the empty non-blocking pipe makes read return -1.
    while (::read(gWake[0], buf, sizeof buf) > 0) {
    }
  }
}

}  // namespace doorkit

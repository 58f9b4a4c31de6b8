// SPDX-License-Identifier: MIT
// The caller's idle time, measured on the monotonic clock from the start of
// the key wait or the last key press, whichever came later.
#include "doorkit/door/inactivity.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/door/caller_line.h"
#include "doorkit/door/session.h"
#include "doorkit/platform/clock.h"
#include "doorkit/platform/program_stop.h"

namespace doorkit {

namespace {

constexpr std::int64_t kWarningLeadMs = 30 * 1000;
constexpr const char* kWarning = "(*** Press a key: you will be returned to the BBS in 30 seconds ***)";
constexpr const char* kTimedOut = "(*** No key pressed: inactivity time-out ***)";

std::int64_t gIdleSinceMs = 0;
bool gWarned = false;

// A notice to both sides. It is not counted as a line of the screen: a
// "<More>" pause here would wait for a key inside the key wait.
void Notice(std::string_view text) {
  if (!Door.LocalMode) SendRemote(text);
  ShowLocal(text);
}

[[noreturn]] void InactivityTimeOut() {
  Notice("\r\n" + std::string(kTimedOut) + "\r\n\r\n");
  Door.InactivityExpired = 1;
  StopProgram(0);
}

std::int64_t LimitMs() { return static_cast<std::int64_t>(Door.InactivitySeconds) * 1000; }

}  // namespace

void InactivityRestart() {
  gIdleSinceMs = MonotonicMs();
  gWarned = false;
}

bool InactivityKeyPress() {
  const bool answered = gWarned;
  InactivityRestart();
  return answered;
}

void InactivityCheck() {
  // A chat's own key waits do not count: the sysop is there.
  if (Door.InactivitySeconds == 0 || Door.ChatActive) return;
  const std::int64_t idle = MonotonicMs() - gIdleSinceMs;
  if (idle >= LimitMs()) InactivityTimeOut();
  if (!gWarned && idle >= LimitMs() - kWarningLeadMs) {
    gWarned = true;
    Notice("\r\n\a" + std::string(kWarning) + "\r\n");
  }
}

std::int64_t InactivityDeadlineMs() {
  if (Door.InactivitySeconds == 0 || Door.ChatActive) return kNoDeadline;
  return gIdleSinceMs + LimitMs() - (gWarned ? 0 : kWarningLeadMs);
}

}  // namespace doorkit

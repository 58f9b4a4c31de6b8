// The caller's idle time, measured on the monotonic clock from the start of
// the key wait or the last input, whichever came later.
#include "door/inactivity.h"

#include <cstdint>

#include "door/output.h"
#include "door/session.h"
#include "platform/clock.h"
#include "platform/program_stop.h"

namespace {

constexpr std::int64_t kWarningLeadMs = 30 * 1000;
constexpr const char* kWarning = "(*** Press a key: you will be returned to the BBS in 30 seconds ***)";
constexpr const char* kTimedOut = "(*** No key pressed: inactivity time-out ***)";

std::int64_t gIdleSinceMs = 0;
bool gWarned = false;

[[noreturn]] void InactivityTimeOut() {
  DoorWriteLine("");
  DoorWriteLine(kTimedOut);
  DoorWriteLine("");
  Door.InactivityExpired = 1;
  StopProgram(0);
}

}  // namespace

void InactivityRestart() {
  gIdleSinceMs = MonotonicMs();
  gWarned = false;
}

void InactivityCheck() {
  // A chat's own key waits do not count: the sysop is there.
  if (Door.InactivitySeconds == 0 || Door.ChatActive) return;
  const std::int64_t idle = MonotonicMs() - gIdleSinceMs;
  const std::int64_t limit = static_cast<std::int64_t>(Door.InactivitySeconds) * 1000;
  if (idle >= limit) InactivityTimeOut();
  if (!gWarned && idle >= limit - kWarningLeadMs) {
    gWarned = true;
    DoorWriteLine("");
    DoorWrite("\a");
    DoorWriteLine(kWarning);
  }
}

// SPDX-License-Identifier: MIT
// The process-wide state below the shop put back for a test of the door or
// of what runs on it, and the session record a test starts from.
#pragma once

#include <cstdint>

#include "doorkit/door/caller_keys.h"
#include "doorkit/door/input.h"
#include "doorkit/door/local_ansi.h"
#include "doorkit/door/session.h"
#include "doorkit/door/test_hooks.h"
#include "doorkit/platform/clock.h"
#include "doorkit/serial/test_hooks.h"
#include "doorkit/serial/transport.h"
#include "support/platform_state.h"

namespace support {

// Console, keyboard, program stop in test mode, signals and the test clock
// at `now` (platform_state.h); no line and nothing of the caller's keys, a
// fresh local ANSI interpreter, no status-line, sysop-key or caller's
// extended-key hook. The console's window is the whole screen; a
// test of a running session narrows it to rows 1 to 24 as the start-up does.
inline void ResetDoorState(doorkit::TimeOfDay now) {
  ResetPlatformState(now);
  doorkit::ResetSerialForTests();
  doorkit::ResetCallerKeysForTests();
  doorkit::ResetLocalAnsiForTests();
  doorkit::SetStatusLineHook(nullptr);
  doorkit::SetSysopKeyHook(nullptr);
  doorkit::SetRemoteExtendedKeyHook(nullptr);
}

// After the test: no line, no hooks, and the platform as the next test
// expects it. A test that opened a port closes it first.
inline void RestoreDoorState() {
  doorkit::ResetSerialForTests();
  doorkit::ResetCallerKeysForTests();
  doorkit::SetStatusLineHook(nullptr);
  doorkit::SetSysopKeyHook(nullptr);
  doorkit::SetRemoteExtendedKeyHook(nullptr);
  RestorePlatformState();
}

// A local session as the door start-up leaves it: local mode in colour, grey
// on black on both sides, the status line's colours, the line count at 1 and
// the start time read from the clock. A test stores its variations in the
// fields afterwards.
inline doorkit::DoorSession LocalSession() {
  doorkit::DoorSession s;
  s.LocalMode = 1;
  s.LocalColour = 1;
  s.LocalFore = 7;
  s.LocalBack = 0;
  s.RemoteFore = 7;
  s.RemoteBack = 0;
  s.InitialFore = 7;
  s.StatusFore = 7;
  s.StatusBack = 1;
  s.LineCounter = 1;
  const doorkit::TimeOfDay now = doorkit::GetTimeOfDay();
  s.StartHour = static_cast<std::uint16_t>(now.hour);
  s.StartMinute = static_cast<std::uint16_t>(now.minute);
  s.StartSecond = static_cast<std::uint16_t>(now.second);
  s.StartMs = doorkit::MonotonicMs() - now.hundredths * 10;
  return s;
}

}  // namespace support

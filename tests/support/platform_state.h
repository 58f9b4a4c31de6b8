// SPDX-License-Identifier: MIT
// The process-wide state of the platform layer put back as a test starts
// and left as the next test expects it when a test ends: a fresh
// in-memory console and scripted keyboard, the program stop in its test mode
// (a stop throws ProgramStopped), no pending signal, the test clock, and no
// terminal view for the rest of the run.
// For the tests that link the platform library alone; door_state.h builds
// the door's state on it.
#pragma once

#include "doorkit/platform/clock.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/controlling_terminal.h"
#include "doorkit/platform/keyboard.h"
#include "doorkit/platform/program_path.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/signals.h"
#include "doorkit/platform/terminal_view.h"
#include "doorkit/platform/test_hooks.h"

namespace support {

inline void ResetPlatformState(doorkit::TimeOfDay now) {
  doorkit::DisableTerminalView();  // a test never draws on the terminal it runs in
  doorkit::ResetConsoleForTests();
  doorkit::ResetKeyboardForTests();
  doorkit::ResetProgramStopForTests();
  doorkit::SetStopThrowsForTests(true);
  doorkit::ResetSignalsForTests();
  doorkit::ClaimControllingTerminal(false);
  doorkit::SetProgramName("ZEZERAD");  // the name the records of the tests carry
  doorkit::UseTestClock(now);
}

// After the test: stops end the program again, no keys or exit handler are
// left over, and the real clock runs.
inline void RestorePlatformState() {
  doorkit::SetStopThrowsForTests(false);
  doorkit::ResetProgramStopForTests();
  doorkit::ResetKeyboardForTests();
  doorkit::UseRealClock();
}

// Runs code that may stop the program (under the test mode); the exit code
// of the stop, or -1 when the code returned.
template <typename F>
int StopCode(F&& operation) {
  try {
    operation();
  } catch (const doorkit::ProgramStopped& stopped) {
    return stopped.exitCode;
  }
  return -1;
}

}  // namespace support

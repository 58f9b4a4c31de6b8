// The process-wide state of the platform layer put back as a test starts
// and left as the next test expects it when a test ends: a fresh
// in-memory console and scripted keyboard, the program stop in its test mode
// (a stop throws ProgramStopped), no pending signal, the test clock, and no
// terminal view for the rest of the run.
// For the tests that link the platform library alone; door_state.h builds
// the door's state on it.
#pragma once

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/controlling_terminal.h"
#include "platform/keyboard.h"
#include "platform/program_stop.h"
#include "platform/signals.h"
#include "platform/terminal_view.h"

namespace support {

inline void ResetPlatformState(TimeOfDay now) {
  DisableTerminalView();  // a test never draws on the terminal it runs in
  ResetConsoleForTests();
  ResetKeyboardForTests();
  ResetProgramStopForTests();
  SetStopThrowsForTests(true);
  ResetSignalsForTests();
  ClaimControllingTerminal(false);
  UseTestClock(now);
}

// After the test: stops end the program again, no keys or exit handler are
// left over, and the real clock runs.
inline void RestorePlatformState() {
  SetStopThrowsForTests(false);
  ResetProgramStopForTests();
  ResetKeyboardForTests();
  UseRealClock();
}

// Runs code that may stop the program (under the test mode); the exit code
// of the stop, or -1 when the code returned.
template <typename F>
int StopCode(F&& operation) {
  try {
    operation();
  } catch (const ProgramStopped& stopped) {
    return stopped.exitCode;
  }
  return -1;
}

}  // namespace support

// SPDX-License-Identifier: MIT
#include "doorkit/platform/program_stop.h"

#include "doorkit/platform/before_wait.h"
#include "doorkit/platform/file_errors.h"
#include "doorkit/platform/stderr_lines.h"
#include "doorkit/platform/test_hooks.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace doorkit {

namespace {

ExitHandler gInstalled = nullptr;
TerminationState gTermination;
FinalCleanup gFinalCleanup = nullptr;
bool gThrowForTests = false;
bool gStopping = false;

// A 16-bit number for a source file: the same file gives the same number on
// every run and every build of the same sources.
std::uint16_t FileNumber(const char* name) {
  const char* base = std::strrchr(name, '/');
  base = base ? base + 1 : name;
  std::uint32_t h = 2166136261u;
  for (const char* p = base; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  return static_cast<std::uint16_t>((h >> 16) ^ (h & 0xFFFFu));
}

}  // namespace

ExitHandler InstalledExitHandler() { return gInstalled; }
void InstallExitHandler(ExitHandler handler) { gInstalled = handler; }
TerminationState& Termination() { return gTermination; }
void SetFinalCleanup(FinalCleanup cleanup) { gFinalCleanup = cleanup; }
void SetStopThrowsForTests(bool enabled) {
  gThrowForTests = enabled;
}

void ResetProgramStopForTests() {
  gInstalled = nullptr;
  gTermination = TerminationState{};
  gStopping = false;
}

bool StopInProgress() { return gStopping; }

void StopProgram(std::int16_t exitCode) {
  gTermination.exitCode = exitCode;
  // The caller's last screen goes to the line before anything else is done
  // (as far as the line takes it now: nothing here waits for it), since a
  // board may stop reading the moment the door ends; the door's handler
  // drains the rest.
  if (!gStopping) RunBeforeWaitHooks(BeforeWaitStage::HandOutput);
  gStopping = true;
  while (ExitHandler handler = gInstalled) {
    gInstalled = nullptr;
    handler();
  }
  // Output held back for the next wait leaves before the program does.
  RunBeforeWaitHooks();
  if (gThrowForTests) {
    gStopping = false;
    throw ProgramStopped{gTermination.exitCode};
  }
  std::fflush(stdout);
  if (gFinalCleanup) gFinalCleanup();
  // A refusal nobody has shown yet (a run without a door screen, such as
  // setup) is told on standard error once the terminal is back.
  if (std::string why = TakeFileRefusal(); !why.empty()) {
    WriteStderrLine(why);
  }
  ::_exit(static_cast<std::uint8_t>(gTermination.exitCode));
}

void RaiseFault(int code, std::string_view doing, FaultSite site) {
  gTermination.cause = std::string(doing);
  RaiseFault(code, site);
}

void RaiseFault(int code, FaultSite site) {
  gTermination.fault = true;
  gTermination.segment = FileNumber(site.file);
  gTermination.offset = static_cast<std::uint16_t>(site.line);
  StopProgram(static_cast<std::int16_t>(code));
}

}  // namespace doorkit

// SPDX-License-Identifier: MIT
// The program stop: the exit-handler chain, the termination state and faults.
//
// One handler is installed at a time; whoever installs one keeps the handler
// it replaces and re-installs it when it has run, so that the handlers run in
// reverse order of installation. StopProgram takes the installed handler off,
// runs it, and repeats until none is left; then it restores the terminal and
// ends the process. A stop made from inside a handler carries on with the
// handlers still installed and ends the process from there: no stop ever
// returns to the operation that stopped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace doorkit {

using ExitHandler = void (*)();

// Returns the exit handler installed now (nullptr for none): a handler's
// owner keeps it to re-install it when its own has run.
ExitHandler InstalledExitHandler();
// Makes handler the one StopProgram runs next (see above for the chain).
void InstallExitHandler(ExitHandler handler);

struct TerminationState {
  std::int16_t exitCode = 0;
  bool fault = false;          // the end is a fault
  std::uint16_t segment = 0;   // fault location, the same for a site on every run
  std::uint16_t offset = 0;
  std::string cause;           // what the program was doing when it faulted, or empty
  bool recorded = false;       // the end has had its ERROR.LOG record written
};
// Returns the one record of how the program is ending: the exit handlers
// read it (and may change the exit code) while a stop runs.
TerminationState& Termination();

// Ends the program with the exit code through the exit handlers. Output
// held back for the next wait (the caller's line) is handed on first, as far
// as it is taken at once, so the last screen is on its way before any
// handler runs; the handlers never wait for it.
[[noreturn]] void StopProgram(std::int16_t exitCode);
// True once a stop has begun: the exit handlers are running.
bool StopInProgress();

// Where a fault was raised: the file and line of the call site. As a default
// argument, FaultSite::Here() is filled in where the outer call stands.
struct FaultSite {
  const char* file = "";
  std::uint_least32_t line = 0;
  static constexpr FaultSite Here(const char* file = __builtin_FILE(),
                                  std::uint_least32_t line = __builtin_LINE()) {
    return FaultSite{file, line};
  }
};

// Ends the program as a fault with its code, one of platform/fault_codes.h
// (FaultFileNotFound, FaultReadError, FaultWriteError, ...), which is the
// exit code. The location is derived from the call site.
[[noreturn]] void RaiseFault(int code, FaultSite site = FaultSite::Here());
// The same, with what the program was doing ("reading /kesh/info.1"), which
// the sysop's report of the fault names.
[[noreturn]] void RaiseFault(int code, std::string_view doing, FaultSite site = FaultSite::Here());

// Stops as a fault when code is not 0; for checked operations.
inline void CheckIo(int code, FaultSite site = FaultSite::Here()) {
  if (code != 0) RaiseFault(code, site);
}
inline void CheckIo(int code, std::string_view doing, FaultSite site = FaultSite::Here()) {
  if (code != 0) RaiseFault(code, doing, site);
}

// Work the platform does last, after every exit handler: restore the terminal.
// The terminal view registers it; tests may register their own.
using FinalCleanup = void (*)();
void SetFinalCleanup(FinalCleanup cleanup);

}  // namespace doorkit

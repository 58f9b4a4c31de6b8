// SPDX-License-Identifier: MIT
// Shared plumbing of the fuzz harnesses: a private scratch directory for the
// files a parser reads, running code that may stop the program, and putting
// the process-wide state back to what a fresh run starts with.
//
// Everything here is inline and only what a harness calls is linked, so a
// harness of a platform parser needs nothing above the platform layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <exception>
#include <system_error>

#include "doorkit/door/input.h"
#include "doorkit/door/local_ansi.h"
#include "doorkit/door/session.h"
#include "doorkit/platform/clock.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/keyboard.h"
#include "doorkit/platform/program_path.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/terminal_view.h"
#include "doorkit/platform/test_hooks.h"
#include "doorkit/serial/transport.h"
#include "support/door_state.h"
#include "support/platform_state.h"
#include "support/scratch_dir.h"

// The harness's scratch directory, made on first use and removed at exit.
// Ends in "/". Held on the heap so that it outlives the exit-time removal.
inline support::ScratchDir& FuzzScratch() {
  static support::ScratchDir* dir = [] {
    support::ScratchDir* made = nullptr;
    try {
      made = new support::ScratchDir("zz-fuzz");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      std::abort();
    }
    std::atexit([] { FuzzScratch().Remove(); });
    return made;
  }();
  return *dir;
}
inline const std::string& FuzzDir() {
  static const std::string slash = FuzzScratch().slash();
  return slash;
}

// Empties the scratch directory (between inputs).
inline void FuzzClearDir() { FuzzScratch().Clear(); }

inline void FuzzWriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}

inline std::string FuzzReadFile(const std::string& path) {
  return support::ReadFile(path);
}

// Runs code that may end the program. Orderly ends and faults become
// ProgramStopped under the test mode of the program stop; either is a normal
// outcome for hostile input. Returns true when the code stopped the program.
template <typename F>
bool FuzzRunStopping(F&& body) {
  try {
    body();
  } catch (const doorkit::ProgramStopped&) {
    return true;
  }
  return false;
}

// Splits fuzz input into pieces: the first byte of each piece is taken by
// the caller as a selector, the rest as data. Reads one byte, 0 when empty.
inline std::uint8_t FuzzTakeByte(std::string_view& in) {
  if (in.empty()) return 0;
  auto b = static_cast<std::uint8_t>(in.front());
  in.remove_prefix(1);
  return b;
}

// Process-wide state of the lower layers. Only the functions a harness calls
// are linked into it.
// A fresh console, keyboard, program stop and test clock; no terminal view,
// so that nothing is ever drawn on the fuzzing terminal.
inline void FuzzResetPlatform() {
  static const bool once = [] {
    doorkit::DisableTerminalView();
    return true;
  }();
  (void)once;
  support::ResetPlatformState(doorkit::TimeOfDay{12, 0, 0, 0});
}
// The platform with the program's parameters alone: what the control-file
// and drop-file readers start from.
inline void FuzzResetReaders() {
  FuzzResetPlatform();
  static char program[] = "ZEZERAD";
  static char* argv[] = {program, nullptr};
  doorkit::SetDoorArguments(1, argv);
}

// A fresh session record for the door operations: no hooks, no port, a
// fresh ANSI interpreter.
inline void FuzzResetDoor() {
  FuzzResetReaders();
  doorkit::Door = doorkit::DoorSession{};
  support::ResetDoorState(doorkit::TimeOfDay{12, 0, 0, 0});
}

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
#include <system_error>

#include "door/input.h"
#include "door/local_ansi.h"
#include "door/session.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/program_stop.h"
#include "platform/terminal_view.h"
#include "serial/transport.h"

// The harness's scratch directory, made on first use and removed at exit.
// Ends in "/". Held on the heap so that it outlives the exit-time removal.
inline const std::string& FuzzDir() {
  static const std::string* dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "zz-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    auto* made = new std::string(pattern + "/");
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(FuzzDir(), ec);
    });
    return made;
  }();
  return *dir;
}

// Empties the scratch directory (between inputs).
inline void FuzzClearDir() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(FuzzDir(), ec)) {
    std::error_code ignored;
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

inline void FuzzWriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}

inline std::string FuzzReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs code that may end the program. Orderly ends and faults become
// ProgramStopped under the test mode of the program stop; either is a normal
// outcome for hostile input. Returns true when the code stopped the program.
template <typename F>
bool FuzzRunStopping(F&& body) {
  try {
    body();
  } catch (const ProgramStopped&) {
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
    DisableTerminalView();
    return true;
  }();
  (void)once;
  ResetProgramStopForTests();
  SetStopThrowsForTests(true);
  ResetConsoleForTests();
  ResetKeyboardForTests();
  UseTestClock(TimeOfDay{12, 0, 0, 0});
}
// The platform and a fresh session record with the program's parameters
// alone: what the control-file and drop-file readers start from.
inline void FuzzResetSession() {
  FuzzResetPlatform();
  Door = DoorSession{};
  static char program[] = "ZEZERAD";
  static char* argv[] = {program, nullptr};
  SetDoorArguments(1, argv);
}

// A fresh session for the door operations: no hooks, no port, a fresh ANSI
// interpreter.
inline void FuzzResetDoor() {
  FuzzResetSession();
  ResetSerialForTests();
  LocalAnsiReset();
  SetStatusLineHook(nullptr);
  SetSysopKeyHook(nullptr);
}

// SPDX-License-Identifier: MIT
// The local ANSI interpreter on arbitrary bytes, fed in pieces so that its
// state is carried across calls (sequences split anywhere). The cursor stays
// inside the window whatever arrives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "doorkit/door/local_ansi.h"
#include "doorkit/door/session.h"
#include "doorkit/platform/console.h"
#include "fuzz/fuzz_support.h"

using namespace doorkit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzResetDoor();
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::uint8_t how = FuzzTakeByte(in);
  // A session's window: rows 1 to 24, the status line outside it.
  if (how & 0x80) ConsoleWindow(1, 1, 80, 24);
  Door.LocalColour = (how & 0x40) ? 0 : 1;
  const std::size_t piece = 1 + (how & 0x3F);
  while (!in.empty()) {
    std::string_view part = in.substr(0, piece);
    in.remove_prefix(part.size());
    LocalWriteAnsi(part);
    const TextScreen& s = LocalScreen();
    if (s.cursorX < s.winLeft || s.cursorX > s.winRight || s.cursorY < s.winTop || s.cursorY > s.winBottom)
      std::abort();
  }
  return 0;
}

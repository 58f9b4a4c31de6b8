// SPDX-License-Identifier: MIT
// The door's colour-code writers in a local session on arbitrary text: texts
// split at NULs go through WriteCoded, WriteCodedLine and the MORE pause; a
// local session sends nothing and the cursor stays in the window.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "doorkit/door/session.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/test_hooks.h"
#include "fuzz/fuzz_support.h"
#include "shop/coded_text.h"

using namespace doorkit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzResetDoor();
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::uint8_t how = FuzzTakeByte(in);
  Door.LocalMode = 1;
  Door.LocalAnsi = (how & 0x80) ? 0 : 1;
  Door.LineCounter = 1;
  Door.MorePrompt = (how & 0x40) ? 1 : 0;
  ConsoleWindow(1, 1, 80, 24);
  PushTestKeys(std::string(64, ' '));  // keys for the pauses
  FuzzRunStopping([&] {
    for (int n = 0; n < 8 && !in.empty(); ++n) {
      std::size_t cut = in.find('\0');
      std::string_view text = in.substr(0, cut);
      in.remove_prefix(cut == std::string_view::npos ? in.size() : cut + 1);
      switch ((how >> (n % 3)) & 3) {
        case 0: WriteCoded(text); break;
        case 1: WriteCodedLine(text); break;
        case 2: WriteCoded(text); MorePause(); break;
        default: WriteCodedLine(text); WriteCodedLine(text); break;
      }
      const TextScreen& s = LocalScreen();
      if (s.cursorX < s.winLeft || s.cursorX > s.winRight || s.cursorY < s.winTop || s.cursorY > s.winBottom)
        std::abort();
    }
  });
  return 0;
}

// SPDX-License-Identifier: MIT
// The local colour-code writers on arbitrary text: the characters that are
// not codes reach the screen, in colours the screen can hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "doorkit/platform/console.h"
#include "fuzz/fuzz_support.h"
#include "shop/coded_text.h"

using namespace doorkit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzResetPlatform();
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::uint8_t how = FuzzTakeByte(in);
  // Up to four texts, split at NULs, written one after another.
  for (int n = 0; n < 4 && !in.empty(); ++n) {
    std::size_t cut = in.find('\0');
    std::string_view text = in.substr(0, cut);
    in.remove_prefix(cut == std::string_view::npos ? in.size() : cut + 1);
    if ((how >> n) & 1) LocalWriteCodedLine(text);
    else LocalWriteCoded(text);
    if (StripColourCodes(text).size() > text.size()) std::abort();
  }
  const TextScreen& s = LocalScreen();
  if (s.cursorX < s.winLeft || s.cursorX > s.winRight || s.cursorY < s.winTop || s.cursorY > s.winBottom)
    std::abort();
  return 0;
}

// SPDX-License-Identifier: MIT
// PCBoard.Sys in its later binary layout (BBS types PCB14 and PCB15) on
// arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/drop_file_harness.h"

using namespace doorkit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  // The first byte picks PCB14 or PCB15 (the same layout, with the RIP flag).
  const std::uint8_t type = FuzzTakeByte(in) & 1 ? BbsPcb15 : BbsPcb14;
  FuzzDropFile(type, 1, in);
  return 0;
}

// SPDX-License-Identifier: MIT
// SFDOORS.DAT on arbitrary bytes (BBS type SPITFIRE).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/drop_file_harness.h"

using namespace doorkit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  FuzzDropFile(BbsSpitfire, 1, in);
  return 0;
}

// SPDX-License-Identifier: MIT
// DOOR32.SYS on arbitrary bytes (BBS type DOOR32). The reader only takes the
// handle's number; nothing here opens it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/drop_file_harness.h"

using namespace doorkit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  FuzzDropFile(BbsDoor32, 1, in);
  return 0;
}

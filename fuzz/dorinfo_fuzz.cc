// SPDX-License-Identifier: MIT
// The DORINFO reader on arbitrary bytes, for the three BBS types that use it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/drop_file_harness.h"

using namespace doorkit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  // The first byte picks the BBS type and the node (1 to 9): QUICK and RBBS
  // read DORINFO<node>.DEF, DORINFO1 always DORINFO1.DEF.
  const std::uint8_t pick = FuzzTakeByte(in);
  const std::uint8_t types[3] = {BbsQuick, BbsRbbs, BbsDorinfo1};
  const std::uint8_t type = types[pick % 3];
  const auto node = static_cast<std::uint8_t>(1 + (pick / 3) % 9);
  FuzzDropFile(type, node, in);
  return 0;
}

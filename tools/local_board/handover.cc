// SPDX-License-Identifier: MIT
#include "handover.h"

#include <cstdint>

#include "doorkit/serial/telnet.h"

using namespace doorkit;

namespace board {

std::size_t LeadingTelnetCommands(std::string_view bytes) {
  auto at_ = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  std::size_t at = 0;
  while (at + 1 < bytes.size() && at_(at) == telnet::kIac) {
    const std::uint8_t verb = at_(at + 1);
    if (verb == telnet::kIac) break;  // a data byte 0xFF
    if (verb >= telnet::kWill) {
      if (at + 3 > bytes.size()) break;
      at += 3;
    } else if (verb == telnet::kSb) {
      std::size_t end = at + 2;  // to IAC SE; IAC IAC inside is a data byte
      while (end + 1 < bytes.size() && !(at_(end) == telnet::kIac && at_(end + 1) == telnet::kSe))
        end += at_(end) == telnet::kIac ? 2 : 1;
      if (end + 1 >= bytes.size()) break;
      at = end + 2;
    } else {
      at += 2;
    }
  }
  return at;
}

}  // namespace board

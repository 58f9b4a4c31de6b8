// SPDX-License-Identifier: MIT
// The number conversion on arbitrary text, checked against a plain
// reading of the same grammar: blanks, an optional sign, then decimal digits
// or "$" and hexadecimal digits, nothing after; 32 bits, anything else 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "doorkit/platform/text.h"

using namespace doorkit;

namespace {

// The expected value, computed in 64 bits without any shortcut.
std::int32_t Expected(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  bool hex = i < t.size() && t[i] == '$';
  if (hex) ++i;
  if (i == t.size()) return 0;
  std::int64_t value = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return 0;
    value = value * (hex ? 16 : 10) + d;
    if (value > 0xFFFFFFFFll) return 0;
  }
  if (!hex && value > (negative ? 0x80000000ll : 0x7FFFFFFFll)) return 0;
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (ConvertNumber(text) != Expected(text)) std::abort();
  return 0;
}

// SPDX-License-Identifier: MIT
#include "doorkit/platform/text.h"

#include <cstdint>

namespace doorkit {

// Changes ASCII letters to upper case and converts between text and 32-bit numbers, keeping no
// state between calls. ConvertNumber walks the text once with a single index, past blanks, sign
// and "$", then takes digits through DigitValue, whose -1 turns the whole result into 0.
char UpperCaseChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperCaseChar(c);
  return out;
}

namespace {

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::int32_t ConvertNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  }
  if (i >= text.size()) return 0;
  // Decimal values may reach 2^31 only when negative; hexadecimal ones fill
  // all 32 bits, as a 32-bit hexadecimal literal does.
  std::uint64_t value = 0;
  const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  for (; i < text.size(); ++i) {
    int d = DigitValue(text[i], hex);
    if (d < 0) return 0;
    value = value * (hex ? 16u : 10u) + static_cast<std::uint64_t>(d);
    // Checked after each digit, so value fits 32 bits before the next multiplication and the
    // 64-bit arithmetic cannot wrap, however long the text.
    if (value > limit) return 0;
  }
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  // Negating as unsigned avoids signed overflow: "-2147483648" keeps the bits 0x80000000, and
  // "-$FFFFFFFF" becomes 1.
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

std::string NumberText(std::int32_t value) { return std::to_string(value); }

}  // namespace doorkit

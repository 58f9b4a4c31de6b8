// SPDX-License-Identifier: MIT
// Text rules shared by every subsystem: upper-casing, the number conversion
// and the decimal text of a number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace doorkit {

// A copy in which only "a" to "z" become "A" to "Z"; every other byte,
// codes above 127 included, is kept.
std::string UpperCase(std::string_view text);
char UpperCaseChar(char c);

// The number conversion: leading blanks, an optional "+" or "-", then decimal
// digits or "$" and hexadecimal digits, and nothing after (not even a blank).
// Computed in 32 bits; any other form, or an overflow, gives 0. A receiving
// field keeps the low-order bits: static_cast to its width.
std::int32_t ConvertNumber(std::string_view text);

// Decimal digits with a leading minus sign when negative; no padding.
std::string NumberText(std::int32_t value);

}  // namespace doorkit

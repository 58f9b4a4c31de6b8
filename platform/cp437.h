// SPDX-License-Identifier: MIT
// The PC character set (code page 437) and Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace doorkit {

// The Unicode code point that shows the PC character (control codes as their
// PC glyphs: 1 is U+263A, 179 is U+2502 and so on).
char32_t Cp437ToUnicode(std::uint8_t ch);
// UTF-8 of the same.
std::string Cp437ToUtf8(std::uint8_t ch);
std::string Cp437TextToUtf8(std::string_view text);
// The PC character for a code point, or -1 when it has none.
int UnicodeToCp437(char32_t cp);
// A line as ERROR.LOG and stderr get it, in UTF-8: PC characters are
// converted (UTF-8 already there, as in a path, is kept) and control
// characters become "?", so that text taken from a file cannot drive the
// terminal that shows the log.
std::string PrintableLine(std::string_view line);

}  // namespace doorkit

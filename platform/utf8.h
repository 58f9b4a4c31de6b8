// SPDX-License-Identifier: MIT
// UTF-8, the encoding of every terminal and file name this program meets
// outside the PC character set: the one encoder and the one decoder.
#pragma once

#include <cstdint>
#include <string>

namespace doorkit {

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);

// A character being decoded one byte at a time.
struct Utf8Decoder {
  char32_t code = 0;
  std::uint8_t need = 0;  // continuation bytes still to come
  std::uint8_t have = 0;  // continuation bytes taken
  char32_t min = 0;       // smallest code point the sequence's length allows
};

enum class Utf8Step {
  More,       // the character is not complete yet
  Character,  // a character is complete (ASCII included)
  Dropped,    // the byte starts nothing (a lone continuation byte, C0, C1,
              // F5-FF) or completes an invalid character (an overlong form,
              // a surrogate, beyond U+10FFFF)
  Again,      // the byte breaks off the pending character, which is dropped:
              // the byte is to be fed again on its own
};

// Feeds one byte; on Character the code point is in cp.
Utf8Step StepUtf8(Utf8Decoder& decoder, std::uint8_t byte, char32_t& cp);

}  // namespace doorkit

// SPDX-License-Identifier: MIT
// A caller whose terminal speaks UTF-8: the PC characters the door sends go
// out as UTF-8, and UTF-8 typed by the caller comes back as PC characters.
// Control characters and escape sequences pass unchanged, so colour and
// cursor sequences reach the terminal as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/platform/utf8.h"

namespace doorkit {

struct Utf8LineEncoder {
  enum class Mode : std::uint8_t { Text, Escape, Csi } mode = Mode::Text;
};

struct Utf8LineDecoder {
  Utf8Decoder utf8;
};

// Appends the UTF-8 form of the PC text to out.
void Utf8LineEncode(Utf8LineEncoder& state, std::string_view pcText, std::string& out);

// Appends the PC characters of the received UTF-8 to out. ASCII stands for
// itself; a character with no PC form, or whose PC form is a control code, is
// dropped, and so is every invalid sequence. A sequence split across reads is
// kept until its last byte arrives.
void Utf8LineDecode(Utf8LineDecoder& state, const std::uint8_t* bytes, std::size_t count,
                    std::string& out);

}  // namespace doorkit

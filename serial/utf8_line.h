// A caller whose terminal speaks UTF-8: the PC characters the door sends go
// out as UTF-8, and UTF-8 typed by the caller comes back as PC characters.
// Control characters and escape sequences pass unchanged, so colour and
// cursor sequences reach the terminal as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Utf8LineEncoder {
  enum class Mode : std::uint8_t { Text, Escape, Csi } mode = Mode::Text;
};

struct Utf8LineDecoder {
  char32_t code = 0;
  std::uint8_t need = 0;   // continuation bytes still to come
  std::uint8_t have = 0;   // continuation bytes taken
  char32_t min = 0;        // smallest code point the sequence's length allows
};

// Appends the UTF-8 form of the PC text to out.
void Utf8LineEncode(Utf8LineEncoder& state, std::string_view pcText, std::string& out);

// Appends the PC characters of the received UTF-8 to out. ASCII stands for
// itself; a character with no PC form, or whose PC form is a control code, is
// dropped, and so is every invalid sequence. A sequence split across reads is
// kept until its last byte arrives.
void Utf8LineDecode(Utf8LineDecoder& state, const std::uint8_t* bytes, std::size_t count,
                    std::string& out);

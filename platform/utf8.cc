// SPDX-License-Identifier: MIT
#include "doorkit/platform/utf8.h"

namespace doorkit {

// Encodes code points as UTF-8 and decodes UTF-8 one byte at a time. The decoding progress lives
// in the caller's Utf8Decoder, so a character may be split across reads: a lead byte fills it in,
// and continuation bytes complete it.
void AppendUtf8(std::string& out, char32_t cp) {
  auto put = [&out](unsigned v) { out += static_cast<char>(v); };
  const auto v = static_cast<unsigned>(cp);
  if (v < 0x80) {
    put(v);
  } else if (v < 0x800) {
    put(0xC0 | (v >> 6));
    put(0x80 | (v & 0x3F));
  } else if (v < 0x10000) {
    put(0xE0 | (v >> 12));
    put(0x80 | ((v >> 6) & 0x3F));
    put(0x80 | (v & 0x3F));
  } else {
    put(0xF0 | (v >> 18));
    put(0x80 | ((v >> 12) & 0x3F));
    put(0x80 | ((v >> 6) & 0x3F));
    put(0x80 | (v & 0x3F));
  }
}

Utf8Step StepUtf8(Utf8Decoder& s, std::uint8_t b, char32_t& cp) {
  if (s.need > 0) {
    if ((b & 0xC0) != 0x80) {
      // Cleared first, so that the same byte fed again is judged as a lead byte instead of giving
      // Again forever.
      s.need = 0;
      return Utf8Step::Again;
    }
    s.code = (s.code << 6) | (b & 0x3Fu);
    if (++s.have < s.need) return Utf8Step::More;
    s.need = 0;
    // E0 80 80 decodes to 0, below its min of 0x800, and is dropped here as overlong.
    if (s.code < s.min || s.code > 0x10FFFF || (s.code >= 0xD800 && s.code <= 0xDFFF)) return Utf8Step::Dropped;
    cp = s.code;
    return Utf8Step::Character;
  }
  if (b < 0x80) {
    cp = b;
    return Utf8Step::Character;
  }
  if (b >= 0xC2 && b <= 0xDF) {
    s = {static_cast<char32_t>(b & 0x1Fu), 1, 0, 0x80};
  } else if (b >= 0xE0 && b <= 0xEF) {
    // For E2 82 AC, code goes from 2 to 0x82 to 0x20AC.
    s = {static_cast<char32_t>(b & 0x0Fu), 2, 0, 0x800};
  } else if (b >= 0xF0 && b <= 0xF4) {
    s = {static_cast<char32_t>(b & 0x07u), 3, 0, 0x10000};
  } else {
    return Utf8Step::Dropped;
  }
  return Utf8Step::More;
}

}  // namespace doorkit

#include "serial/utf8_line.h"

#include "platform/cp437.h"

void Utf8LineEncode(Utf8LineEncoder& state, std::string_view pcText, std::string& out) {
  using Mode = Utf8LineEncoder::Mode;
  for (char c : pcText) {
    const auto b = static_cast<std::uint8_t>(c);
    switch (state.mode) {
      case Mode::Escape:
        // ESC [ opens a control sequence; any other byte ends a short escape.
        state.mode = b == '[' ? Mode::Csi : Mode::Text;
        out.push_back(c);
        continue;
      case Mode::Csi:
        if (b >= 0x40 && b <= 0x7E) state.mode = Mode::Text;
        out.push_back(c);
        continue;
      case Mode::Text:
        break;
    }
    if (b == 27) {
      state.mode = Mode::Escape;
      out.push_back(c);
    } else if (b < 32) {
      out.push_back(c);
    } else if (b < 127) {
      out.push_back(c);
    } else {
      out += Cp437ToUtf8(b);
    }
  }
}

namespace {

void Finish(char32_t cp, std::string& out) {
  if (cp >= 0xD800 && cp <= 0xDFFF) return;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
    return;
  }
  const int pc = UnicodeToCp437(cp);
  // A character typed by the caller never turns into a control code.
  if (pc >= 128) out.push_back(static_cast<char>(pc));
}

}  // namespace

void Utf8LineDecode(Utf8LineDecoder& s, const std::uint8_t* bytes, std::size_t count,
                    std::string& out) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = bytes[i];
    if (s.need > 0) {
      if ((b & 0xC0) == 0x80) {
        s.code = (s.code << 6) | (b & 0x3Fu);
        ++s.have;
        if (s.have == s.need) {
          s.need = 0;
          if (s.code >= s.min && s.code <= 0x10FFFF) Finish(s.code, out);
        }
        continue;
      }
      // The sequence broke off: it is dropped and this byte starts afresh.
      s.need = 0;
    }
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else if (b >= 0xC2 && b <= 0xDF) {
      s = {static_cast<char32_t>(b & 0x1Fu), 1, 0, 0x80};
    } else if (b >= 0xE0 && b <= 0xEF) {
      s = {static_cast<char32_t>(b & 0x0Fu), 2, 0, 0x800};
    } else if (b >= 0xF0 && b <= 0xF4) {
      s = {static_cast<char32_t>(b & 0x07u), 3, 0, 0x10000};
    }
    // Continuation bytes without a start, C0, C1 and F5-FF are dropped.
  }
}

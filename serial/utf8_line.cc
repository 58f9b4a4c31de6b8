// SPDX-License-Identifier: MIT
#include "doorkit/serial/utf8_line.h"

#include "doorkit/platform/cp437.h"

namespace doorkit {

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
    char32_t cp = 0;
    Utf8Step step = StepUtf8(s.utf8, bytes[i], cp);
    // A sequence that broke off is dropped and this byte starts afresh;
    // invalid sequences and bytes are dropped.
    if (step == Utf8Step::Again) step = StepUtf8(s.utf8, bytes[i], cp);
    if (step == Utf8Step::Character) Finish(cp, out);
  }
}

}  // namespace doorkit

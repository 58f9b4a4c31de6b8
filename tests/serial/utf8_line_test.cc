// SPDX-License-Identifier: MIT
#include "doorkit/serial/utf8_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace doorkit;

namespace {

// Checks the conversion between the PC character set and UTF-8 in both directions, from tables of
// input and expected output. Both converters append to a string and carry their place in a state
// object between calls. The encoder helper starts from fresh state each time, while the decoder
// helper borrows the caller's, so a character may be cut between two calls.
std::string Encode(std::string_view pc) {
  Utf8LineEncoder state;
  std::string out;
  Utf8LineEncode(state, pc, out);
  return out;
}

std::string Decode(Utf8LineDecoder& state, std::string_view in) {
  std::string out;
  Utf8LineDecode(state, reinterpret_cast<const std::uint8_t*>(in.data()), in.size(), out);
  return out;
}

TEST(Utf8Line, EncodesPcTextAndLeavesControlsAndSequences) {
  struct Case {
    const char* what;
    std::string pc;
    std::string utf8;
  };
  const std::vector<Case> cases = {
      {"ASCII", "Rahkar's shop", "Rahkar's shop"},
      {"box corner and line", "\xDA\xC4\xBF", "\u250C\u2500\u2510"},
      {"the prompt mark", "\xAF ", "\u00BB "},
      {"block and shade", "\xDB\xB0", "\u2588\u2591"},
      {"house at 127", "\x7F", "\u2302"},
      {"CR LF BS BEL pass", "\r\n\b\a", "\r\n\b\a"},
      {"a colour sequence passes", "\x1B[1;33;44mX", "\x1B[1;33;44mX"},
      {"clear screen and text", "\x1B[2J\xC9", "\x1B[2J\u2554"},
  };
  for (const Case& c : cases) EXPECT_EQ(Encode(c.pc), c.utf8) << c.what;
}

// The sequence is cut after its bracket and again after the 3. Only when m ends it may C4 become a
// box line.
TEST(Utf8Line, EncoderKeepsItsPlaceInASequenceAcrossCalls) {
  Utf8LineEncoder state;
  std::string out;
  Utf8LineEncode(state, "\x1B[", out);
  Utf8LineEncode(state, "0;3", out);
  Utf8LineEncode(state, "1m\xC4", out);
  EXPECT_EQ(out, "\x1B[0;31m\u2500");
}

TEST(Utf8Line, DecodesAtEverySplit) {
  struct Case {
    const char* what;
    std::string utf8;
    std::string pc;
  };
  // C0 AF and E0 80 AF would both give a slash if overlong forms were accepted. The smiley and
  // left arrow are PC codes 1 and 27, so letting them through would fake control keys. The
  // stray-continuation literal is split because b is a hex digit and would join the escape before
  // it.
  const std::vector<Case> cases = {
      {"ASCII keys", "yn\r", "yn\r"},
      {"two-byte character", "\u00E9", "\x82"},
      {"three-byte box line", "\u2500x", "\xC4x"},
      {"no PC form is dropped", "a\u4E2Db", "ab"},
      {"four-byte emoji is dropped", "a\U0001F600b", "ab"},
      {"a glyph of a control code is not a control key", "\u263A\u2190", ""},
      {"stray continuation dropped", "a\x80\xBF" "b", "ab"},
      {"broken sequence dropped, next byte kept", "\xE2\x94Q", "Q"},
      {"overlong form dropped", "\xC0\xAF\xE0\x80\xAF", ""},
      {"surrogate dropped", "\xED\xA0\x80z", "z"},
      {"beyond U+10FFFF dropped", "\xF4\x90\x80\x80z", "z"},
      {"invalid lead bytes dropped", "\xF8\xFFok", "ok"},
  };
  for (const Case& c : cases) {
    // Both ends are included, so one half may be empty. With the box line, split 1 leaves E2 alone
    // in the first call, and the state must hold it.
    for (std::size_t split = 0; split <= c.utf8.size(); ++split) {
      Utf8LineDecoder state;
      std::string got = Decode(state, c.utf8.substr(0, split));
      got += Decode(state, c.utf8.substr(split));
      EXPECT_EQ(got, c.pc) << c.what << " split at " << split;
    }
  }
}

}  // namespace

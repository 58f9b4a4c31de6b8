// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "doorkit/platform/cp437.h"

using namespace doorkit;

namespace {

TEST(Cp437, GlyphsOfThePcCharacterSet) {
  struct Case {
    std::uint8_t pc;
    char32_t cp;
  } cases[] = {{0x01, U'\u263A'}, {0x0D, U'\u266A'}, {0x1B, U'\u2190'}, {'A', U'A'},
               {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0xAF, U'\u00BB'}, {0xB3, U'\u2502'},
               {0xC4, U'\u2500'}, {0xDA, U'\u250C'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'},
               {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'}};
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.pc), c.cp) << int(c.pc);
  EXPECT_EQ(Cp437TextToUtf8("\xDA\xC4\xBF ok"), "┌─┐ ok");
}

TEST(Cp437, EveryUpperCharacterRoundTrips) {
  // The way back only works if no two of these 128 codes share a code point, so a doubled table
  // entry fails here.
  for (int i = 128; i < 256; ++i) {
    auto pc = static_cast<std::uint8_t>(i);
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(pc)), i);
  }
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);  // the euro sign has no PC character
  EXPECT_EQ(UnicodeToCp437(U'x'), 'x');
}

// What reaches stderr and ERROR.LOG is UTF-8 with no control character: PC
// characters are converted, UTF-8 (a path's) is kept, C0 and C1 controls
// become "?" or a PC character's glyph.
TEST(Cp437, PrintableLinesAreUtf8WithoutControls) {
  const struct {
    std::string in, out;
  } rows[] = {
      {"/srv/caf\xC3\xA9/node1.dat", "/srv/caf\xC3\xA9/node1.dat"},
      {"Ren\x82 \x90MILE", "Ren\xC3\xA9 \xC3\x89MILE"},  // CP437 e-acute, E-acute
      {"a\x1b[2Jb\x07", "a?[2Jb?"},
      {"\x9B" "31m", "\xC2\xA2" "31m"},                  // a lone CSI byte is the PC's cent sign
      {"\xC2\x9B" "31m", "\xE2\x94\xAC\xC2\xA2" "31m"},  // CSI in UTF-8: each byte a PC character
      {"\xE2\x94", "\xCE\x93\xC3\xB6"},                  // a cut UTF-8 character
  };
  for (const auto& row : rows) EXPECT_EQ(PrintableLine(row.in), row.out) << row.in;
}

}  // namespace

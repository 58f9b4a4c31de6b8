/*
 * Checks the mapping between PC character codes and Unicode in both directions, including codes
 * below 32, which stand for glyphs here and not for control functions.
 */
#include <gtest/gtest.h>

#include "platform/cp437.h"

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

}  // namespace

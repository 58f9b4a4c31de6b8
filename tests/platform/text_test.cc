// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "doorkit/platform/counted_string.h"
#include "doorkit/platform/text.h"

using namespace doorkit;

namespace {

// A text that is no number gives 0, just as a real zero does, so the result alone does not tell
// them apart. Hex may fill all 32 bits, so $FFFFFFFF is -1, while decimal 2147483648 is already
// too large.
TEST(ConvertNumber, FormsAndLimits) {
  struct Case {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"42", 42},
      {"   7", 7},
      {"+15", 15},
      {"-15", -15},
      {"  -3", -3},
      {"$1F", 31},
      {"$ff", 255},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", 0},   // overflow
      {"$100000000", 0},   // overflow
      {"99999999999", 0},  // overflow
      {"12 ", 0},          // nothing may follow, not even a blank
      {"1a", 0},
      {"", 0},
      {"   ", 0},
      {"-", 0},
      {"$", 0},
      {"\t5", 0},          // only blanks are skipped
      {"- 5", 0},
      {"0x10", 0},
      {"007", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(ConvertNumber, ReceivingFieldKeepsLowBits) {
  // 300 is 256 + 44, and a byte keeps the 44.
  EXPECT_EQ(static_cast<std::uint8_t>(ConvertNumber("300")), 44);
  // $18000 loses its bit 16 and leaves $8000, the sign bit alone.
  EXPECT_EQ(static_cast<std::int16_t>(ConvertNumber("$18000")), INT16_MIN);
}

TEST(UpperCase, OnlyAsciiLettersChange) {
  EXPECT_EQ(UpperCase("config"), "CONFIG");
  // The characters ` and { stand just before a and just after z in ASCII, so they catch a range
  // that is one too wide at either end.
  EXPECT_EQ(UpperCase("Mixed 123 z{`"), "MIXED 123 Z{`");
  EXPECT_EQ(UpperCase("\x81\xE9\xA4"), "\x81\xE9\xA4");  // PC accented letters stay
  // The length is given on both sides because a plain literal would end at the NUL.
  EXPECT_EQ(UpperCase(std::string_view("a\0b", 3)), std::string("A\0B", 3));
}

TEST(NumberText, PlainDecimal) {
  EXPECT_EQ(NumberText(0), "0");
  EXPECT_EQ(NumberText(-5), "-5");
  EXPECT_EQ(NumberText(400000000), "400000000");
  EXPECT_EQ(NumberText(1000000), "1000000");
  // The lowest value has no positive counterpart in 32 bits, so negating it first would overflow.
  EXPECT_EQ(NumberText(INT32_MIN), "-2147483648");
}

TEST(CountedString, EveryStoreCuts) {
  String20 s = "a weapon with a far too long name";
  EXPECT_EQ(s.view(), "a weapon with a far ");
  s.Append("more");
  EXPECT_EQ(s.size(), 20u);
  // The larger string takes the 20 characters left in s; what the first store cut off does not
  // return.
  String30 t = s;
  EXPECT_EQ(t.view(), s.view());
  // Of the 300 characters, 255 fit: all 200 x and the first 55 y.
  String255 joined = Join({std::string(200, 'x'), std::string(100, 'y')});
  EXPECT_EQ(joined.size(), 255u);
  EXPECT_EQ(joined[254], 'y');
}

}  // namespace

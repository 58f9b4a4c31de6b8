// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/platform/console.h"
#include "doorkit/platform/test_hooks.h"
#include "shop/coded_text.h"

using namespace doorkit;

namespace {

// The rule's actions as a trace: [text] for a piece, {n} for a colour,
// <text> for the finish.
std::string Trace(std::string_view text) {
  std::string out;
  ApplyCodedText(
      text, [&](std::string_view piece) { out += "[" + std::string(piece) + "]"; },
      [&](int colour) { out += "{" + std::to_string(colour) + "}"; },
      [&](std::string_view rest) { out += "<" + std::string(rest) + ">"; });
  return out;
}

TEST(CodedText, TheRule) {
  struct Case {
    const char* text;
    const char* trace;
  } cases[] = {
      {"plain", "<plain>"},
      {"", "<>"},
      {"`%The `4Gloamhaven", "[]{15}[The ]{4}<Gloamhaven>"},
      {"`0green", "[]{10}<green>"},  // 0 is light green, not black
      {"a`!b`@c`#d`$e", "[a]{11}[b]{12}[c]{13}[d]{14}<e>"},
      {"x`zy", "[x]<y>"},            // not a code: no colour, both characters go
      {"x``y", "[x]<y>"},
      {"end`", "[end]<>"},           // a backtick at the end goes alone
      {"``1", "[]<1>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Trace(c.text), c.trace) << c.text;
  for (char code = '1'; code <= '9'; ++code) EXPECT_EQ(ColourOfCode(code), code - '0');
  EXPECT_EQ(ColourOfCode('%'), 15);
  EXPECT_EQ(ColourOfCode('A'), -1);
}

TEST(CodedText, StripColourCodes) {
  struct Case {
    const char* text;
    const char* stripped;
  } cases[] = {{"The `0Green Dragon", "The Green Dragon"},
               {"`a`", ""},
               {"no codes", "no codes"},
               {"``x", "x"},
               {"`%white`", "white"}};
  for (const Case& c : cases) EXPECT_EQ(StripColourCodes(c.text), c.stripped) << c.text;
}

TEST(CodedText, LocalWritersColourTheScreen) {
  ResetConsoleForTests();
  ConsoleSetBackground(1);
  LocalWriteCodedLine("`%The `4Gloamhaven");
  const auto& row1 = LocalScreen().cells[0];
  EXPECT_EQ(row1[0].ch, 'T');
  EXPECT_EQ(row1[0].attr, 0x1F);  // white on the kept blue background
  EXPECT_EQ(row1[4].ch, 'G');
  EXPECT_EQ(row1[4].attr, 0x14);
  EXPECT_EQ(ConsoleWhereY(), 2);
  // Without codes: unchanged, in the colour the last text left; no line end.
  LocalWriteCoded("red still");
  EXPECT_EQ(ConsoleRowText(2).substr(0, 10), "red still ");
  EXPECT_EQ(LocalScreen().cells[1][0].attr, 0x14);
  EXPECT_EQ(ConsoleWhereX(), 10);
  EXPECT_EQ(ConsoleWhereY(), 2);
}

}  // namespace

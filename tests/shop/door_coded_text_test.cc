// SPDX-License-Identifier: MIT
// The coded-text writers through the door and the MORE pause.
#include <gtest/gtest.h>

#include "door/door_io_fixture.h"
#include "doorkit/platform/test_hooks.h"
#include "shop/coded_text.h"

using namespace doorkit;

namespace {

class DoorCodedTextTest : public DoorIoTest {};

TEST_F(DoorCodedTextTest, ColoursOnBothSides) {
  OpenRemote();
  WriteCodedLine(std::string("`2You have `$") + "500" + "`2 gold.");
  const std::string want = Esc("[32m") + "You have " + Esc("[1;33m") + "500" + Esc("[0;32m") + " gold.\r\n";
  EXPECT_EQ(Line().Read(want.size()), want);
  EXPECT_EQ(Row(1), "You have 500 gold.");
  EXPECT_EQ(Attr(1, 1), 2);
  EXPECT_EQ(Attr(10, 1), 14);
  EXPECT_EQ(Attr(14, 1), 2);
  EXPECT_EQ(ConsoleWhereY(), 2);
  EXPECT_EQ(Door.LineCounter, 2);
  // A text without codes keeps the colour; WriteCoded does not end the line.
  WriteCoded("more");
  EXPECT_EQ(Line().Read(4), "more");
  EXPECT_EQ(Attr(1, 2), 2);
  EXPECT_EQ(ConsoleWhereX(), 5);
}

TEST_F(DoorCodedTextTest, CodesOutsideTheTableVanish) {
  struct Case {
    const char* text;
    const char* shown;
  };
  for (const Case& c : {Case{"a`xb", "ab"}, Case{"a``b", "ab"}, Case{"a` b", "ab"}, Case{"ab`", "ab"},
                        Case{"`0zero", "zero"}}) {
    SCOPED_TRACE(c.text);
    ResetConsoleForTests();
    Door.RemoteFore = 7;
    ConsoleSetForeground(7);
    WriteCoded(c.text);
    EXPECT_EQ(Row(1), c.shown);
    EXPECT_EQ(Attr(1, 1), c.text[1] == '0' ? 10 : 7);
  }
}

TEST_F(DoorCodedTextTest, MorePause) {
  PushTestKeys("x");
  MorePause();
  EXPECT_EQ(Row(1), "<MORE>");
  EXPECT_EQ(Attr(1, 1), 10);
  EXPECT_EQ(Attr(2, 1), 2);
  EXPECT_EQ(Attr(6, 1), 10);
  EXPECT_EQ(ConsoleWhereX(), 7);  // the key is not shown, the line not ended
  EXPECT_FALSE(KeyPressed());
}

}  // namespace

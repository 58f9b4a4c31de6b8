// SPDX-License-Identifier: MIT
// A whole stretch of a session over a real line: a pseudo-terminal as COM1,
// coloured coded text read byte for byte at the caller's end, keys typed
// there, everything mirrored on the local screen, and the caller hanging up.
#include "door/door_io_fixture.h"
#include "doorkit/door/colour.h"
#include "doorkit/door/output.h"
#include "shop/coded_text.h"

using namespace doorkit;

namespace {

class LineIntegrationTest : public DoorIoTest {
 protected:
  static int RowOf(std::string_view text) {
    for (int row = 1; row <= 25; ++row)
      if (Row(row) == text) return row;
    return 0;
  }
};

TEST_F(LineIntegrationTest, ColouredTextKeysAndHangUp) {
  OpenRemote();
  Door.LocalAnsi = 1;

  WriteCodedLine("`$Hello `2world");
  std::string want = Esc("[1;33m") + "Hello " + Esc("[0;32m") + "world\r\n";
  EXPECT_EQ(Line().Read(want.size()), want);
  EXPECT_EQ(Row(1), "Hello world");
  EXPECT_EQ(Attr(1, 1), 14);
  EXPECT_EQ(Attr(7, 1), 2);
  EXPECT_EQ(ConsoleWhereY(), 2);

  // The application's own sequences reach the caller as they are and move
  // the local cursor.
  DoorWrite(Esc("[5;10H") + "at");
  DoorSetBackground(1);
  want = Esc("[5;10H") + "at" + Esc("[44m");
  EXPECT_EQ(Line().Read(want.size()), want);
  EXPECT_EQ(Row(5), std::string(9, ' ') + "at");

  // The caller types; whatever the bytes, they come back one by one (a NUL
  // is no key, nor is a sequence that is no key, and ESC before a byte that
  // begins none is the Esc key), and echoing them only ever changes the
  // screen model.
  Line().Type("q");
  EXPECT_EQ(DoorReadKey(), 'q');
  EXPECT_EQ(Door.KeyFromRemote, 1);
  const std::string typed = Esc("[2J") + std::string(1, '\0') + "\xff\x80" + Esc("x");
  Line().Type(typed);
  std::string got;
  for (int i = 0; i < 4; ++i) got += static_cast<char>(DoorReadKey());
  EXPECT_EQ(got, "\xff\x80" + Esc("x"));
  const std::string echo = Esc("[2J") + got;
  DoorWrite(echo);
  EXPECT_EQ(Line().Read(echo.size()), echo);
  EXPECT_EQ(Row(1), "\xff\x80\x1b");  // cleared, then the bytes and the ESC glyph

  // The caller hangs up while the door waits for a key.
  Line().HangUp();
  EXPECT_EQ(StopCode(DoorReadKey), 0);
  EXPECT_EQ(Door.CarrierDropped, 1);
  EXPECT_NE(RowOf("Carrier Dropped, returning to BBS."), 0);
}

}  // namespace

// SPDX-License-Identifier: MIT
// Door output: both sides, the line count and its "<More>" pause, the
// local screen switched off, clearing, and the door text device.
#include "doorkit/door/output.h"

#include "door_io_fixture.h"
#include "doorkit/door/colour.h"
#include "doorkit/platform/test_hooks.h"

using namespace doorkit;

namespace {

class OutputTest : public DoorIoTest {};

TEST_F(OutputTest, BothSidesGetTheSameText) {
  OpenRemote();
  DoorWrite("Hi ");
  DoorWriteLine("there");
  DoorWriteLine("");
  DoorClearToEol();
  DoorClearScreen();
  const std::string sent = "Hi there\r\n\r\n" + Esc("[K") + Esc("[2J") + Esc("[H");
  EXPECT_EQ(Line().Read(sent.size()), sent);
  EXPECT_EQ(Door.LineCounter, 1);  // the clear resets the count
}

// Plain local writes show control bytes as the console does; with LocalAnsi
// the sequences are interpreted instead of shown.
TEST_F(OutputTest, LocalSideWithAndWithoutTheInterpreter) {
  DoorWrite("ab" + Esc("[1;31m") + "c");
  EXPECT_EQ(Row(1), "ab\x1b[1;31mc");
  ConsoleClearWindow();
  Door.LocalAnsi = 1;
  DoorWrite("ab" + Esc("[1;31m") + "c");
  EXPECT_EQ(Row(1), "abc");
  EXPECT_EQ(Attr(3, 1) & 0x0F, 12);
  DoorWriteLine("d");
  EXPECT_EQ(ConsoleWhereY(), 2);
  EXPECT_EQ(ConsoleWhereX(), 1);
}

// The line end shares the text's 255 characters.
TEST_F(OutputTest, WriteLineEndWithinTheLimit) {
  struct Case {
    std::size_t length;
    std::string end;
  };
  OpenRemote();
  for (const Case& c : {Case{253, "\r\n"}, Case{254, "\r"}, Case{255, ""}, Case{300, ""}}) {
    SCOPED_TRACE(c.length);
    DoorWriteLine(std::string(c.length, 'x'));
    std::string want = std::string(std::min<std::size_t>(c.length, 255), 'x') + c.end;
    EXPECT_EQ(Line().Read(want.size()), want);
  }
  EXPECT_EQ(Line().ReadAvailable(), "");
}

TEST_F(OutputTest, MorePromptAfterTwentyThreeLines) {
  OpenRemote();
  Door.MorePrompt = 1;
  Door.LocalAnsi = 1;
  PushTestKeys("ab");
  DoorClearScreen();
  std::string sent = Line().Read(7);  // the clear
  for (int i = 1; i <= 22; ++i) DoorWriteLine("line");
  EXPECT_TRUE(KeyPressed());  // no pause yet
  DoorWriteLine("line");      // the 23rd pauses and takes a key
  std::string want;
  for (int i = 0; i < 23; ++i) want += "line\r\n";
  want += "<More>\b\b\b\b\b\b";
  EXPECT_EQ(Line().Read(want.size()), want);
  EXPECT_EQ(Door.LineCounter, 1);
  // Locally the prompt is erased; the cursor is back at its start.
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(ConsoleWhereX(), 1);
  for (int i = 1; i <= 22; ++i) DoorWriteLine("line");
  EXPECT_TRUE(KeyPressed());
  DoorWriteLine("line");  // the 46th
  EXPECT_FALSE(KeyPressed());
}

// A key read, a clear or a cursor move starts the count again.
TEST_F(OutputTest, LineCountRestarts) {
  Door.MorePrompt = 1;
  PushTestKeys("k");
  for (int i = 1; i <= 20; ++i) DoorWriteLine("x");
  EXPECT_EQ(DoorReadKey(), 'k');
  EXPECT_EQ(Door.LineCounter, 1);
  for (int i = 1; i <= 20; ++i) DoorWriteLine("x");
  DoorGotoXY(1, 3);
  EXPECT_EQ(Door.LineCounter, 3);
  for (int i = 1; i <= 20; ++i) DoorWriteLine("x");
  EXPECT_EQ(Door.LineCounter, 23);
  // No key is left: a pause now would end the program (no keyboard).
  EXPECT_EQ(StopCode([] { DoorWriteLine("x"); }), 100);
}

TEST_F(OutputTest, LocalScreenOffMovesTheCursorOnly) {
  Door.LocalScreenOff = 1;
  Door.MorePrompt = 1;
  ConsoleGotoXY(10, 5);
  DoorWrite("abc");
  EXPECT_EQ(ConsoleWhereX(), 13);
  EXPECT_EQ(Row(5), "");
  ConsoleGotoXY(79, 5);
  DoorWrite("abc");  // beyond column 80: stays
  EXPECT_EQ(ConsoleWhereX(), 79);
  ConsoleGotoXY(10, 5);
  DoorWriteLine("abc");
  EXPECT_EQ(ConsoleWhereY(), 6);
  EXPECT_EQ(ConsoleWhereX(), 1);
  // Lines are not counted: no pause ever comes (no key is there to take).
  for (int i = 0; i < 60; ++i) DoorWriteLine("line");
  EXPECT_EQ(Door.LineCounter, 1);
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(Row(row), "");
}

TEST_F(OutputTest, ClearScreenWithTheLocalScreenOff) {
  Door.LocalScreenOff = 1;
  Door.DoorTitle = "The Zez Erad";  // 12 characters: column 34
  Door.StatusFore = 14;
  Door.StatusBack = 1;
  ConsoleWriteLine("old text");
  DoorClearScreen();
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(10), std::string(33, ' ') + "The Zez Erad");
  EXPECT_EQ(Row(12), std::string(25, ' ') + "Local screen mode turned off.");
  EXPECT_EQ(Attr(34, 10), 0x1E);
  EXPECT_EQ(Door.LocalFore, 14);
  EXPECT_EQ(Door.LocalBack, 1);
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 1);
  // Clearing to the end of the line still works locally in that mode.
  ConsoleGotoXY(36, 10);
  DoorClearToEol();
  EXPECT_EQ(Row(10), std::string(33, ' ') + "Th");
}

// A local session sends nothing at all, not even the clearing sequences.
TEST_F(OutputTest, LocalSessionSendsNothing) {
  OpenRemote();
  Door.LocalMode = 1;
  DoorWrite("a");
  DoorWriteLine("b");
  DoorClearScreen();
  DoorClearToEol();
  DoorTextOpen();
  DoorTextWriteLine("c");
  EXPECT_EQ(Line().ReadAvailable(), "");
  EXPECT_EQ(Row(1), "c");
}

// The text device hands every character to DoorWrite: a line end is CR LF
// for the caller and is not counted; long texts pass its buffer in order.
TEST_F(OutputTest, TextDevice) {
  OpenRemote();
  DoorTextOpen();
  std::string longText;
  for (int i = 0; i < 300; ++i) longText += static_cast<char>('a' + i % 26);
  DoorTextWrite(longText);
  DoorTextWriteLine("end");
  DoorTextFlush();
  EXPECT_EQ(Line().Read(longText.size() + 5), longText + "end\r\n");
  EXPECT_EQ(Door.LineCounter, 1);
  DoorTextClose();
  EXPECT_EQ(StopCode([] { DoorTextWrite("x"); }), 103);  // not open
}

}  // namespace

// SPDX-License-Identifier: MIT
// The sysop's chat (F2) in rows 19 to 24: the header, the prompts, word wrap
// past column 75, the two halves of the chat area, and key 3 afterwards.
#include "doorkit/door/chat.h"

#include <string>

#include "door_io_fixture.h"
#include "doorkit/door/output.h"
#include "doorkit/door/status_line.h"
#include "doorkit/platform/test_hooks.h"

using namespace doorkit;

namespace {

const std::string kPrompt(1, static_cast<char>(0xAF));
const std::string kHeader = " The SYSOP wants to chat with you.       [ESC] to exit.";
const std::string kF2 = std::string(1, '\0') + "<";

using support::ForegroundAt;

// A local session with the status line, as the shop runs it.
class ChatTest : public DoorIoTest {
 protected:
  void SetUp() override {
    DoorIoTest::SetUp();
    UseStatusLine(60);
  }

  // Runs a chat on the keys and stops it with the local break key before it
  // ends, so that its rows can be read.
  void ChatUntilBreak(const std::string& keys) {
    PushTestKeys(kF2 + keys + "\x03");
    EXPECT_THROW(DoorReadKey(), ProgramStopped);
    EXPECT_EQ(Termination().exitCode, 255);
  }
};

TEST_F(ChatTest, AfterEscTheApplicationGetsKeyThree) {
  Door.LocalAnsi = 1;
  ConsoleWriteLine("The shop's menu.");
  PushTestKeys(kF2 + "hi\x1b");
  EXPECT_EQ(DoorReadKey(), 3);
  EXPECT_EQ(Door.ChatHappened, 1);
  EXPECT_EQ(Door.ChatActive, 0);
  EXPECT_EQ(Row(1), "The shop's menu.");
  for (int row = 19; row <= 24; ++row) EXPECT_EQ(Row(row), "") << "row " << row;
  EXPECT_EQ(LocalScreen().attr & 0x7F, 0x07);
  EXPECT_EQ(Door.RemoteFore, 7);
  EXPECT_EQ(Door.RemoteBack, 0);
  // The echoed ESC does not swallow what the application writes next.
  DoorWrite("N");
  EXPECT_EQ(Row(24), "N");
}

TEST_F(ChatTest, HeaderPromptAndTheSysopsColour) {
  ChatUntilBreak("hi there");
  EXPECT_EQ(Row(19), kHeader);
  EXPECT_EQ(LocalScreen().cells[18][1].attr, 0x60);   // 0 on 6
  EXPECT_EQ(LocalScreen().cells[18][79].attr, 0x60);  // the whole row
  EXPECT_EQ(Row(20).substr(0, 9), kPrompt + "hi there");
  EXPECT_EQ(ForegroundAt(2, 20), 11);
}

TEST_F(ChatTest, AWordPastColumnSeventyFiveMovesToTheNextLine) {
  // 60 letters and a blank fill columns 2 to 62; the word reaches column 76.
  const std::string first(60, 'a');
  ChatUntilBreak(first + " wrappingwords ok");
  EXPECT_EQ(Row(20), kPrompt + first);
  EXPECT_EQ(Row(21), "wrappingwords ok^C");

  // A word without a blank is broken where it stands.
  ResetConsoleForTests();
  ConsoleWindow(1, 1, 80, 24);
  Door.ChatActive = 0;  // the break ended the first chat from inside
  ChatUntilBreak(std::string(74, 'b') + "cd");
  EXPECT_EQ(Row(20), kPrompt + std::string(74, 'b'));
  EXPECT_EQ(Row(21), "cd^C");
}

TEST_F(ChatTest, AWrappedWordThatFillsItsNewLineIsNotWrittenTwice) {
  const std::string first(60, 'a');
  const std::string word(100, 'w');
  ChatUntilBreak(first + " " + word);
  EXPECT_EQ(Row(20), kPrompt + first);
  EXPECT_EQ(Row(21), std::string(75, 'w'));
  EXPECT_EQ(Row(22), std::string(25, 'w') + "^C");
}

TEST_F(ChatTest, EnterAndBackspace) {
  ChatUntilBreak("abx\bc\rline two");
  EXPECT_EQ(Row(20), kPrompt + "abc");
  EXPECT_EQ(Row(21), kPrompt + "line two^C");
}

TEST_F(ChatTest, TheChatAreaIsUsedInTwoHalves) {
  // Rows 20 and 21, then 22 clears its half; past 24 the text goes on at 19.
  ChatUntilBreak("one\rtwo\rthree\rfour\rfive\rsix");
  EXPECT_EQ(Row(19), kPrompt + "six^C");
  EXPECT_EQ(Row(20), "");
  EXPECT_EQ(Row(21), "");
  EXPECT_EQ(Row(22), kPrompt + "three");
  EXPECT_EQ(Row(23), kPrompt + "four");
  EXPECT_EQ(Row(24), kPrompt + "five");
}

TEST_F(ChatTest, TheCallersKeysAreShownInYellowOnBothSides) {
  OpenRemote();
  Door.MinutesAllowed = 1;  // the time limit ends the chat that nobody leaves
  Line().Type("hi");
  EXPECT_THROW(SysopChat(), ProgramStopped);
  EXPECT_EQ(Door.TimeExpired, 1);
  EXPECT_EQ(Row(20), kPrompt + "hi");
  EXPECT_EQ(ForegroundAt(2, 20), 14);
  EXPECT_EQ(ForegroundAt(3, 20), 14);
  std::string sent = Line().ReadAvailable();
  EXPECT_NE(sent.find("\x1b[19;1f\x1b[30;43m" + kHeader + "\x1b[K\x1b[0m"), std::string::npos);
  EXPECT_NE(sent.find("\x1b[20;1f" + kPrompt + "\x1b[1;36m\x1b[33mhi"), std::string::npos);
}

TEST_F(ChatTest, ClearRowsFromAColumn) {
  for (int row = 1; row <= 4; ++row) {
    ConsoleGotoXY(1, row);
    ConsoleWrite("0123456789");
  }
  ClearRows(5, 2, 3);
  EXPECT_EQ(Row(1), "0123456789");
  EXPECT_EQ(Row(2), "0123");
  EXPECT_EQ(Row(3), "0123");
  EXPECT_EQ(Row(4), "0123456789");
}

}  // namespace

// The sysop's chat (F2) in rows 19 to 24: the header, the prompts, word wrap
// past column 75, the two halves of the chat area, and key 3 afterwards.
#include "door/chat.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include "door/input.h"
#include "door/output.h"
#include "door/session.h"
#include "door/status_line.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/program_stop.h"
#include "serial/transport.h"

namespace {

const std::string kPrompt(1, static_cast<char>(0xAF));
const std::string kHeader = " The SYSOP wants to chat with you.       [ESC] to exit.";
const std::string kF2 = std::string(1, '\0') + "<";

std::string Row(int row) {
  std::string text = ConsoleRowText(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int ForegroundAt(int column, int row) { return LocalScreen().cells[row - 1][column - 1].attr & 0x0F; }

class ChatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsoleForTests();
    ResetKeyboardForTests();
    ResetProgramStopForTests();
    SetStopThrowsForTests(true);
    UseTestClock({12, 0, 0, 0});
    Door = DoorSession{};
    Door.LocalMode = 1;
    Door.LocalColour = 1;
    Door.LocalFore = 7;
    Door.RemoteFore = 7;
    Door.StatusLine = 1;
    Door.StatusRedraw = 1;
    Door.StatusFore = 14;
    Door.StatusBack = 1;
    Door.ExpireBelow = 1;
    Door.EnforceTimeLimit = 1;
    Door.MinutesAllowed = 60;
    Door.StartHour = 12;
    Door.LineCounter = 1;
    Door.FirstName = "ODA";
    ConsoleWindow(1, 1, 80, 24);
    InstallStatusLineHooks();
  }
  void TearDown() override {
    if (Door.PortOpened) SerialClose(Door.ComPort);
    if (master_ >= 0) ::close(master_);
    ResetSerialForTests();
    SetStopThrowsForTests(false);
    ResetKeyboardForTests();
    UseRealClock();
  }

  // Runs a chat on the keys and stops it with the local break key before it
  // ends, so that its rows can be read.
  void ChatUntilBreak(const std::string& keys) {
    PushTestKeys(kF2 + keys + "\x03");
    EXPECT_THROW(DoorReadKey(), ProgramStopped);
    EXPECT_EQ(Termination().exitCode, 255);
  }

  // A remote session: a pseudo-terminal's slave is COM1, the test holds the
  // caller's end.
  void OpenCallerLine() {
    int slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master_, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    SerialUseInternal();
    SerialSetPortDevice(1, name);
    Door.ComPort = 1;
    ASSERT_TRUE(SerialOpen(1));
    Door.PortOpened = 1;
    Door.LocalMode = 0;
  }
  void CallerTypes(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  std::string CallerReceived() {
    std::string got;
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0 || !(p.revents & POLLIN)) break;
      char buf[512];
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }

  int master_ = -1;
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
  OpenCallerLine();
  Door.MinutesAllowed = 1;  // the time limit ends the chat that nobody leaves
  CallerTypes("hi");
  EXPECT_THROW(SysopChat(), ProgramStopped);
  EXPECT_EQ(Door.TimeExpired, 1);
  EXPECT_EQ(Row(20), kPrompt + "hi");
  EXPECT_EQ(ForegroundAt(2, 20), 14);
  EXPECT_EQ(ForegroundAt(3, 20), 14);
  std::string sent = CallerReceived();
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

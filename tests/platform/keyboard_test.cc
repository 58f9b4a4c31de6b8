// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "doorkit/platform/console.h"
#include "doorkit/platform/keyboard.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/test_hooks.h"
#include "support/platform_state.h"

using namespace doorkit;

namespace {

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { support::ResetPlatformState({12, 0, 0, 0}); }
  void TearDown() override { support::RestorePlatformState(); }
};

TEST_F(KeyboardTest, ExtendedKeysTakeTwoReads) {
  PushTestKeys(std::string("a\0;\0\3", 5));
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 59);
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 3);  // Ctrl-@'s scan code, no Ctrl-C
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(KeyboardFd(), -1);  // no terminal in tests
}

TEST_F(KeyboardTest, LineInputEchoesAndEdits) {
  PushTestKeys(std::string("abx\b\bc\0Kd\r", 11));
  EXPECT_EQ(ReadKeyboardLine(), "acd");
  std::string row = ConsoleRowText(1);
  EXPECT_EQ(row.substr(0, 4), "acd ");
  EXPECT_EQ(ConsoleWhereY(), 2);
  PushTestKeys("\b\b123456\r");
  EXPECT_EQ(ReadKeyboardLine(4), "1234");
}

// Typed text keeps the characters as UTF-8, also one the PC set lacks, and
// edits by whole characters.
TEST_F(KeyboardTest, TypedTextIsUtf8) {
  PushTestKeys(std::string("caf\x82/\x82\b\0Kx\r", 11));  // \x82 is the PC's e acute
  EXPECT_EQ(ReadKeyboardText(254), "caf\xC3\xA9/x");
  EXPECT_EQ(ConsoleRowText(1).substr(0, 7), "caf\x82/x ");
  PushTestKeys("\x82\x82\x82z\r");
  EXPECT_EQ(ReadKeyboardText(5), "\xC3\xA9\xC3\xA9z");  // a character that does not fit is not cut
}

TEST_F(KeyboardTest, CtrlCShowsAndStopsWith255) {
  static int handlerRuns = 0;
  handlerRuns = 0;
  InstallExitHandler([] { ++handlerRuns; });
  PushTestKeys("x\x03y");
  EXPECT_EQ(ReadKey(), 'x');
  try {
    ReadKey();
    FAIL() << "Ctrl-C did not stop the program";
  } catch (const ProgramStopped& stop) {
    EXPECT_EQ(stop.exitCode, 255);
  }
  EXPECT_EQ(handlerRuns, 1);
  EXPECT_EQ(ConsoleRowText(1).substr(0, 3), "^C ");
  // A Ctrl-C that KeyPressed finds stops as well.
  ResetKeyboardForTests();
  PushTestKeys("\x03");
  EXPECT_THROW(KeyPressed(), ProgramStopped);
}

TEST_F(KeyboardTest, NoKeyboardAtAllIsReadPastEnd) {
  try {
    ReadKey();
    FAIL() << "a read without any keyboard returned";
  } catch (const ProgramStopped& stop) {
    EXPECT_EQ(stop.exitCode, 100);
    EXPECT_TRUE(Termination().fault);
  }
}

}  // namespace

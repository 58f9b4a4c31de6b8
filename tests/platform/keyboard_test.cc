#include <gtest/gtest.h>

#include <curses.h>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/program_stop.h"
#include "support/platform_state.h"

namespace {

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { support::ResetPlatformState({12, 0, 0, 0}); }
  void TearDown() override { support::RestorePlatformState(); }
};

TEST(KeyboardScanCodes, TerminalKeysToPcScanCodes) {
  struct Case {
    int key;
    int scan;
  } cases[] = {{KEY_F(1), 59},  {KEY_F(10), 68}, {KEY_F(11), 133}, {KEY_F(12), 134}, {KEY_UP, 72},
               {KEY_DOWN, 80},  {KEY_LEFT, 75},  {KEY_RIGHT, 77},  {KEY_HOME, 71},   {KEY_END, 79},
               {KEY_PPAGE, 73}, {KEY_NPAGE, 81}, {KEY_IC, 82},     {KEY_DC, 83},     {KEY_MOUSE, -1},
               {KEY_F(13), -1}};
  for (const Case& c : cases) EXPECT_EQ(ScanCodeOfTerminalKey(c.key), c.scan) << c.key;
}

TEST_F(KeyboardTest, ExtendedKeysTakeTwoReads) {
  PushTestKeys(std::string("a\0;", 3));
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 59);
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

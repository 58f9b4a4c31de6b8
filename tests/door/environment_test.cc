// SPDX-License-Identifier: MIT
// Environment detection: the multitasker report, and the RIP query over a
// real pseudo-terminal line under the test clock.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "door_io_fixture.h"
#include "doorkit/door/environment.h"
#include "doorkit/door/session.h"
#include "doorkit/platform/before_wait.h"
#include "doorkit/platform/clock.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/test_hooks.h"
#include "doorkit/serial/transport.h"
#include "support/console_text.h"
#include "support/door_state.h"
#include "support/pty_pair.h"

using namespace doorkit;

namespace {

using support::ForegroundAt;
using support::Row;

class EnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    support::ResetDoorState({10, 0, 0, 0});
    Door = DoorSession{};
  }
  void TearDown() override {
    if (lineOpened_) SerialClose(1);
    support::RestoreDoorState();
  }

  // A remote session on COM1, which is a pseudo-terminal this test holds the
  // other side of.
  void OpenLine() {
    ASSERT_TRUE(line_.Open());
    lineOpened_ = true;
    SerialSetPortDevice(1, line_.name);
    SerialUseInternal();
    ASSERT_TRUE(SerialOpen(1));
    SerialSetSpeed(38400);
    Door.LocalMode = 0;
    Door.ComPort = 1;
    Door.PortOpened = 1;
  }
  std::string ReadLine() const {
    RunBeforeWaitHooks();  // the door waits while the caller reads
    return ReadUntilQuiet(line_.master);
  }
  // The bytes the door's end of the line still has to read.
  static std::string Unread() {
    std::string left;
    while (SerialByteReady()) left += static_cast<char>(SerialReadByte());
    return left;
  }
  // The caller sends bytes; what the door's end reads of them at once.
  std::string Type(const std::string& bytes) const {
    EXPECT_EQ(::write(line_.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::usleep(20000);
    return Unread();
  }

  support::PtyPair line_{{.raw = true}};  // COM1, when a test opens it
  bool lineOpened_ = false;
};

TEST_F(EnvironmentTest, NoDosMultitaskerAnswersOnLinux) {
  Door.Multitasker = 4;
  DetectMultitasker();
  EXPECT_EQ(Door.Multitasker, 0);
  EXPECT_EQ(DesqviewAwareOn(), 0);
  DesqviewPause();  // nothing to pause
}

TEST_F(EnvironmentTest, ReportNamesTheMultitaskerAndTheDriver) {
  struct Case {
    std::uint8_t multitasker;
    const char* line;
  };
  const Case cases[] = {
      {0, "No Multiplexer Detected"},       {1, "DESQview Detected"},
      {2, "Windows 3.xx Detected"},         {3, "OS/2 Detected"},
      {4, "Win/NT Detected"},               {5, "Dos 5.0 with Network Detected"},
      {6, "Dos 5.0+ Detected"},             {7, "No Multiplexer Detected"},
  };
  Door.LocalMode = 1;
  Door.LocalColour = 1;
  for (const Case& c : cases) {
    ResetConsoleForTests();
    Door.Multitasker = c.multitasker;
    ReportEnvironment("ignored without a driver");
    EXPECT_EQ(Row(1), c.line);
    EXPECT_EQ(ForegroundAt(1, 1), 2);
    EXPECT_EQ(Row(2), "");
  }

  ResetConsoleForTests();
  Door.Multitasker = 0;
  Door.UseFossil = 1;
  ReportEnvironment("stdio line");
  EXPECT_EQ(Row(2), "stdio line");
  EXPECT_EQ(ForegroundAt(1, 2), 10);
  EXPECT_EQ(Door.LocalFore, 7);  // back to 7 on 0 at the end
}

TEST_F(EnvironmentTest, LocalSessionIsNeverAskedForRip) {
  Door.LocalMode = 1;
  std::int64_t start = MonotonicMs();
  EXPECT_FALSE(DetectRip());
  EXPECT_EQ(MonotonicMs(), start);
  EXPECT_EQ(Row(1), "");
}

// The answer waiting on the line when the query goes out: a RIP terminal
// answers the query and then the position request behind it; a terminal
// that is not RIP answers the position request at once, which ends the wait.
TEST_F(EnvironmentTest, RipAnswers) {
  struct Case {
    const char* name;
    std::string answer;
    bool rip;
    const char* left;  // what stays unread on the line
    int waitMs;        // 222 ms, then 2 ms a pass; -1: every pass and more
  };
  const Case cases[] = {
      // The 14th character ends the wait; one more is discarded.
      {"RIP", "RIPSCRIP015400XYZ", true, "YZ", 222 + 14 * 2},
      {"RIP, then the position", "RIPSCRIP015400\x1b[24;80RYZ", true, "Z", 222 + 14 * 2},
      {"another answer", "RIXSCRIP015400", false, "", 222 + 14 * 2},
      {"only the position", "\x1b[24;80R", false, "", 0},
      {"the position, then keys", "\x1b[1;1Rab", false, "ab", 0},
      {"nothing", "", false, "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    OpenLine();
    ASSERT_EQ(::write(line_.master, c.answer.data(), c.answer.size()), static_cast<ssize_t>(c.answer.size()));
    ::usleep(20000);

    std::int64_t start = MonotonicMs();
    EXPECT_EQ(DetectRip(), c.rip);
    std::int64_t waited = MonotonicMs() - start;
    if (c.waitMs >= 0) {
      EXPECT_EQ(waited, c.waitMs);
    } else {
      EXPECT_GE(waited, 222 + 667 * 2);
    }
    std::string sent = ReadLine();
    const std::string query = "\x1b[0;30m\r\n\x1b[!\x1b[6n";
    EXPECT_EQ(sent.substr(0, query.size()), query);
    EXPECT_NE(sent.find("\r\n", query.size()), std::string::npos);  // the closing line end

    EXPECT_EQ(Row(2), "Checking for RIP");
    EXPECT_EQ(Row(3), c.rip ? "Rip Detected" : "");
    EXPECT_EQ(Unread(), c.left);
  }
}

// A position answer that comes after the wait (a slow link) is taken out
// too, also when split over two reads; only the one answer is: a second
// sequence of the same form, and an Esc on its own, are keys.
TEST_F(EnvironmentTest, LatePositionAnswerIsNoKey) {
  OpenLine();
  EXPECT_FALSE(DetectRip());
  EXPECT_EQ(Type("\x1b"), "");  // perhaps the answer's beginning
  ::usleep(80000);
  EXPECT_EQ(Unread(), "\x1b");  // an Esc the caller typed: nothing followed it
  EXPECT_EQ(Type("\x1b[2"), "");
  EXPECT_TRUE(SerialInputHeld());
  EXPECT_EQ(Type("4;80Rk\x1b[1;5R"), "k\x1b[1;5R");
  EXPECT_FALSE(SerialInputHeld());
  // The second sequence's Esc was never held: only one answer is awaited.
  EXPECT_EQ(Type("\x1b"), "\x1b");
}

}  // namespace

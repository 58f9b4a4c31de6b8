// SPDX-License-Identifier: MIT
// Shared set-up of the door output, colour and input tests: a door session
// as DoorStart leaves it (local unless a test opens a line), the in-memory
// console with the session's window, scripted keys, the test clock, and a
// real pseudo-terminal as COM1 whose far end the test reads and types at.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/door/input.h"
#include "doorkit/door/local_ansi.h"
#include "doorkit/door/session.h"
#include "doorkit/door/status_line.h"
#include "doorkit/platform/before_wait.h"
#include "doorkit/platform/clock.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/keyboard.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/serial/transport.h"
#include "support/console_text.h"
#include "support/door_state.h"
#include "support/pty_pair.h"

// Everything readable on the descriptor until it has been quiet for 50 ms.
inline std::string ReadUntilQuiet(int fd) {
  std::string got;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN)) break;
    char buf[512];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

// A remote caller as door start-up finds one: a raw pseudo-terminal pair as
// COM1 (the test keeps both ends in line), DOOR.SYS in dir naming the caller
// there with the given graphics word, and dir/node2.dat pointing at both;
// extra goes at the end of the control file. Returns the control file's path.
inline std::string WriteRemoteCaller(const std::string& dir, std::unique_ptr<support::PtyPair>& line,
                                     const std::string& graphics, const std::string& extra = "") {
  line = std::make_unique<support::PtyPair>(support::PtyPair::Options{.raw = true});
  EXPECT_TRUE(line->Open());
  std::vector<std::string> lines(20);
  lines[0] = "COM1:";
  lines[4] = "2400";
  lines[9] = "ysolde quick";
  lines[14] = "30";
  lines[18] = "45";
  lines[19] = graphics;
  std::ofstream out(dir + "/DOOR.SYS", std::ios::binary);
  for (const std::string& l : lines) out << l << "\r\n";
  out.close();
  const std::string path = dir + "/node2.dat";
  std::ofstream(path, std::ios::binary) << "BBSTYPE DOORSYS\r\nBBSDROP " + dir + "\r\nDEVICE1 " + line->name + "\r\n" +
                                               extra;
  return path;
}

// A pseudo-terminal pair: the door opens the slave by its path as COM1, the
// test holds the master, the caller's end of the line.
class CallerLine {
 public:
  CallerLine() = default;
  CallerLine(const CallerLine&) = delete;
  CallerLine& operator=(const CallerLine&) = delete;
  ~CallerLine() { HangUp(); }

  // Opens the pair; false when the system has no pseudo-terminals.
  bool Open() {
    pty_ = std::make_unique<support::PtyPair>();
    if (!pty_->Open()) return false;
    pty_->CloseSlave();  // the door opens it again by its path
    master_ = pty_->master;
    return true;
  }
  const std::string& SlavePath() const { return pty_->name; }
  int Master() const { return master_; }

  // What the door sent, read until `count` bytes came or nothing more comes
  // within the safety limit (the limit only guards against a hang).
  std::string Read(std::size_t count) {
    // The caller reads while the door waits: what it holds back goes out.
    doorkit::RunBeforeWaitHooks();
    std::string got;
    while (got.size() < count) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) break;
      char buf[512];
      ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - got.size()));
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  // Everything the door sent so far (nothing waits).
  std::string ReadAvailable() { return ReadUntilQuiet(master_); }
  // The caller types: the bytes go in, and the call returns once the door's
  // end of the line can read them.
  void Type(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    int fd = doorkit::SerialPollFd();
    if (fd < 0) return;
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, 5000);
  }
  void HangUp() {
    if (pty_) pty_->CloseMaster();
    master_ = -1;
  }

 private:
  std::unique_ptr<support::PtyPair> pty_;
  int master_ = -1;
};

class DoorIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    support::ResetDoorState({12, 0, 0, 0});
    doorkit::Door = support::LocalSession();
    doorkit::ConsoleWindow(1, 1, 80, 24);
  }
  void TearDown() override {
    if (doorkit::Door.PortOpened) doorkit::SerialClose(doorkit::Door.ComPort);
    line_.HangUp();
    support::RestoreDoorState();
  }

  // A remote session on a real line: the pty's slave as COM1.
  void OpenRemote() {
    ASSERT_TRUE(line_.Open());
    doorkit::SerialUseInternal();
    doorkit::SerialSetPortDevice(1, line_.SlavePath());
    doorkit::Door.ComPort = 1;
    ASSERT_TRUE(doorkit::SerialOpen(1));
    doorkit::Door.PortOpened = 1;
    doorkit::Door.LocalMode = 0;
  }
  CallerLine& Line() { return line_; }

  // The status line on, as the shop runs the session: yellow on blue, the
  // time limit enforced over the given minutes, its hooks installed.
  static void UseStatusLine(std::int16_t minutesAllowed) {
    doorkit::Door.StatusLine = 1;
    doorkit::Door.StatusRedraw = 1;
    doorkit::Door.StatusFore = 14;
    doorkit::Door.ExpireBelow = 1;
    doorkit::Door.EnforceTimeLimit = 1;
    doorkit::Door.MinutesAllowed = minutesAllowed;
    doorkit::Door.FirstName = "ODA";
    doorkit::InstallStatusLineHooks();
  }

  static std::string Row(int row) { return support::Row(row); }
  static std::uint8_t Attr(int column, int row) { return support::AttrAt(column, row); }
  static int Fore() { return doorkit::LocalScreen().attr & 0x0F; }
  static int Back() { return (doorkit::LocalScreen().attr >> 4) & 0x07; }
  static bool Blink() { return (doorkit::LocalScreen().attr & 0x80) != 0; }

  // Runs the operation; the exit code when it stopped the program, else -1.
  template <typename F>
  static int StopCode(F operation) { return support::StopCode(operation); }

 private:
  CallerLine line_;
};

inline std::string Esc(std::string_view rest) { return "\x1b" + std::string(rest); }
// An F-key as the keyboard gives it: 0, then the scan code 58 + n.
inline std::string FunctionKey(int n) { return std::string(1, '\0') + static_cast<char>(58 + n); }

// SPDX-License-Identifier: MIT
// The door's start-up on the fakes: a local session with the local logon on
// the scripted keyboard, a remote one on a pseudo-terminal, the port failure,
// and the exit handler in the chain.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "door_io_fixture.h"
#include "doorkit/door/session.h"
#include "doorkit/door/start.h"
#include "doorkit/platform/clock.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/keyboard.h"
#include "doorkit/platform/program_path.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/test_hooks.h"
#include "doorkit/serial/test_hooks.h"
#include "doorkit/serial/transport.h"
#include "support/console_text.h"
#include "support/door_state.h"
#include "support/pty_pair.h"
#include "support/scratch_dir.h"

using namespace doorkit;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> gRan;
void EarlierHandler() { gRan.push_back("earlier"); }

using support::Row;
using support::ScreenShows;

class DoorStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    support::ResetDoorState({21, 15, 30, 0});
    Door = DoorSession{};
    gRan.clear();
    InstallExitHandler(EarlierHandler);
    char prog[] = "ZEZERAD";
    char node[] = "2";
    char* argv[] = {prog, node, nullptr};
    SetDoorArguments(2, argv);
  }
  void TearDown() override {
    line_.reset();
    support::RestoreDoorState();
  }

  std::string Control(const std::string& contents) const {
    std::string path = dir_ + "/node2.dat";
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }
  // A remote caller on COM1, a pseudo-terminal; DOOR.SYS names them.
  std::string RemoteControl(const std::string& extra = "") {
    return WriteRemoteCaller(dir_, line_, "GR", extra);
  }
  std::string Received() const { return ReadUntilQuiet(line_->master); }
  int Stop() { return support::StopCode([] { StopProgram(0); }); }

  support::ScratchDir scratch_{"zz_start"};
  std::string dir_ = scratch_.path();
  support::WorkingDir cwd_{dir_};
  std::unique_ptr<support::PtyPair> line_;  // a remote caller's line
};

TEST_F(DoorStartTest, LocalSessionWithTheLocalLogon) {
  std::string path = Control("BBSTYPE LOCAL\r\nSTATFORE 3\r\n");
  PushTestKeys("mary ann smith\r");
  DoorStart(path);

  EXPECT_EQ(Door.LocalMode, 1);
  EXPECT_EQ(Door.FirstName.str(), "MARY");
  EXPECT_EQ(Door.LastName.str(), "ANNSMITH");
  EXPECT_EQ(Door.NodeNumber, 2);  // the local logon takes the first argument
  EXPECT_EQ(Door.GraphicsMode, 3);
  EXPECT_EQ(Door.PortOpened, 0);
  EXPECT_EQ((std::vector<int>{Door.StartHour, Door.StartMinute, Door.StartSecond}),
            (std::vector<int>{21, 15, 30}));
  EXPECT_EQ(Door.StatusFore, 3);
  EXPECT_EQ(Door.ExpireBelow, 1);
  EXPECT_EQ(Door.EnforceTimeLimit, 1);
  EXPECT_EQ(Door.LineCounter, 1);
  EXPECT_TRUE(Door.DoorTextFile.open);
  // The status row stays outside the window; no RIP query for a local caller.
  EXPECT_EQ(LocalScreen().winBottom, 24);
  EXPECT_FALSE(ScreenShows("Checking for RIP"));
  EXPECT_TRUE(ScreenShows("Local Logon"));
  EXPECT_TRUE(ScreenShows("No Multiplexer Detected"));
  // The drop path printed while the control file was read is cleared away.
  EXPECT_EQ(Row(1), "");

  EXPECT_EQ(InstalledExitHandler(), &DoorExitHandler);
  EXPECT_EQ(Door.PreviousExitHandler, &EarlierHandler);
  LocalScreen().cursorVisible = false;
  EXPECT_EQ(Stop(), 0);
  EXPECT_TRUE(LocalScreen().cursorVisible);
  EXPECT_EQ(gRan, std::vector<std::string>{"earlier"});
}

TEST_F(DoorStartTest, RemoteSessionOpensTheLineAndAsksForRip) {
  std::string path = RemoteControl("LOCKBAUD 38400\r\n");
  DoorStart(path);

  EXPECT_EQ(Door.LocalMode, 0);
  EXPECT_EQ(Door.ComPort, 1);
  EXPECT_EQ(Door.PortOpened, 1);
  EXPECT_EQ(Door.FirstName.str(), "YSOLDE");
  EXPECT_EQ(Door.LastName.str(), "QUICK");
  EXPECT_EQ(Door.MinutesAllowed, 45);
  EXPECT_EQ(Door.GraphicsMode, 3);
  termios t{};
  ASSERT_EQ(::tcgetattr(line_->slave, &t), 0);
  EXPECT_EQ(::cfgetospeed(&t), B38400);  // the locked speed, not the caller's

  // The RIP query with the position request behind it, the line end after
  // the wait, then the status background for an ANSI caller before anything
  // else.
  std::string sent = Received();
  std::size_t query = sent.find("\x1b[0;30m\r\n\x1b[!\x1b[6n");
  std::size_t blue = sent.find("\x1b[44m");
  ASSERT_NE(query, std::string::npos) << sent;
  ASSERT_NE(blue, std::string::npos) << sent;
  EXPECT_LT(query, blue);
  EXPECT_EQ(sent.find("Multiplexer"), std::string::npos);  // the report stays local
  EXPECT_TRUE(ScreenShows("Checking for RIP"));

  EXPECT_EQ(Stop(), 0);
  EXPECT_EQ(Door.PortOpened, 0);
  EXPECT_EQ(gRan, std::vector<std::string>{"earlier"});
}

// A multiport board's fifth port: DOOR.SYS names COM5, the control file maps
// DEVICE5, and the DigiBoard driver opens it.
TEST_F(DoorStartTest, DigiPortFiveOpensItsDevice) {
  std::string path = RemoteControl("DIGI\r\n");
  std::string control = support::ReadFile(path);
  std::string door = support::ReadFile(dir_ + "/DOOR.SYS");
  door.replace(0, 5, "COM5:");
  std::ofstream(dir_ + "/DOOR.SYS", std::ios::binary) << door;
  const std::size_t device = control.find("DEVICE1 ");
  ASSERT_NE(device, std::string::npos);
  control.replace(device, 8, "DEVICE5 ");
  std::ofstream(path, std::ios::binary) << control;
  DoorStart(path);
  EXPECT_EQ(Door.ComPort, 5);
  EXPECT_EQ(Door.PortOpened, 1);
  EXPECT_FALSE(ScreenShows("DigiDriver was not initialized properly!"));
  EXPECT_EQ(Stop(), 0);
}

TEST_F(DoorStartTest, PortThatDoesNotOpenEndsTheProgram) {
  struct Case {
    const char* keyword;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"FOSSIL\r\nDIGI\r\n",
       {"Fossil was not initialized properly! You should change to INTERNAL", "communications routines."}},
      {"DIGI\r\n", {"DigiDriver was not initialized properly!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    ResetConsoleForTests();
    ResetSerialForTests();
    ResetProgramStopForTests();
    gRan.clear();
    InstallExitHandler(EarlierHandler);
    std::ofstream(dir_ + "/DOOR.SYS", std::ios::binary) << "COM1:\r\n";
    std::string path = Control("BBSTYPE DOORSYS\r\nBBSDROP " + dir_ + "\r\nDEVICE1 " + dir_ +
                               "/no-such-device\r\n" + c.keyword);
    // The FOSSIL line is standard input and output: without a standard
    // input it cannot open.
    int savedIn = ::dup(0);
    ::close(0);
    std::int64_t start = MonotonicMs();
    int code = -1;
    try {
      DoorStart(path);
    } catch (const ProgramStopped& stopped) {
      code = stopped.exitCode;
    }
    ::dup2(savedIn, 0);
    ::close(savedIn);
    EXPECT_EQ(code, 0);
    EXPECT_GE(MonotonicMs() - start, 3000);
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_TRUE(ScreenShows(c.lines[i])) << c.lines[i];
    EXPECT_EQ(gRan, std::vector<std::string>{"earlier"});
  }
}

TEST_F(DoorStartTest, ControlFileErrorStopsBeforeTheDropFile) {
  std::int64_t start = MonotonicMs();
  int code = -1;
  try {
    DoorStart(dir_ + "/missing.dat");
  } catch (const ProgramStopped& stopped) {
    code = stopped.exitCode;
  }
  EXPECT_EQ(code, 0);
  EXPECT_GE(MonotonicMs() - start, 2000);
  EXPECT_TRUE(support::ScreenShowsWrapped("ERROR: Configuration file, " + dir_ + "/missing.dat, is missing!"));
  EXPECT_EQ(Door.PortOpened, 0);
  EXPECT_EQ(gRan, std::vector<std::string>{"earlier"});
}

}  // namespace

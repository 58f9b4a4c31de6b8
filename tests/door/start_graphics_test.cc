// SPDX-License-Identifier: MIT
// The door's start-up for callers of each display kind, the multitasker kind
// it settles on, and the video mode its exit handler puts back.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "door_io_fixture.h"
#include "doorkit/door/session.h"
#include "doorkit/door/start.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/program_path.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/test_hooks.h"
#include "support/console_text.h"
#include "support/door_state.h"
#include "support/pty_pair.h"
#include "support/scratch_dir.h"

using namespace doorkit;

namespace {

using support::ScreenShows;

class StartGraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    support::ResetDoorState({10, 0, 0, 0});
    Door = DoorSession{};
  }
  void TearDown() override {
    line_.reset();
    support::RestoreDoorState();
  }

  // A remote caller on COM1 (a pseudo-terminal) whose DOOR.SYS gives the
  // graphics word; the extra text goes into the node control file.
  std::string Remote(const std::string& graphics, const std::string& extra = "") {
    return WriteRemoteCaller(dir_, line_, graphics, extra);
  }
  std::string Received() const { return ReadUntilQuiet(line_->master); }
  static void Arguments(std::vector<std::string> args) {
    static std::vector<std::string> kept;
    kept = std::move(args);
    static std::vector<char*> argv;
    argv.clear();
    for (std::string& a : kept) argv.push_back(a.data());
    argv.push_back(nullptr);
    SetDoorArguments(static_cast<int>(kept.size()), argv.data());
  }

  support::ScratchDir scratch_{"zz_startgfx"};
  std::string dir_ = scratch_.path();
  support::WorkingDir cwd_{dir_};
  std::unique_ptr<support::PtyPair> line_;  // a remote caller's line
};

// Only an ANSI caller gets the status background before anything else; a
// RIP caller from the drop file is not asked for RIP again.
TEST_F(StartGraphicsTest, WhatEachDisplayKindReceivesAtStart) {
  struct Case {
    const char* word;
    std::uint8_t mode;
    bool blue, asked;
  };
  const Case cases[] = {
      {"GR", GraphicsAnsi, true, true},
      {"NG", GraphicsPlain, false, true},
      {"RIP", GraphicsRip, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Arguments({"ZEZERAD", "2"});
    DoorStart(Remote(c.word));
    EXPECT_EQ(Door.GraphicsMode, c.mode);
    const std::string sent = Received();
    EXPECT_EQ(sent.find("\x1b[44m") != std::string::npos, c.blue) << sent;
    EXPECT_EQ(sent.find("\x1b[!") != std::string::npos, c.asked) << sent;
    EXPECT_EQ(ScreenShows("Checking for RIP"), c.asked);
    EXPECT_EQ(support::StopCode([] { StopProgram(0); }), 0);
    line_.reset();
    support::ResetDoorState({10, 0, 0, 0});
    Door = DoorSession{};
  }
}

// DOS 5 with a network becomes plain DOS 5 unless /W keeps it.
TEST_F(StartGraphicsTest, NetworkSliceKeepsTheNetworkKind) {
  for (bool slash_w : {false, true}) {
    SCOPED_TRACE(slash_w ? "/W" : "no /W");
    ResetConsoleForTests();
    Door = DoorSession{};
    Door.Multitasker = 5;
    if (slash_w)
      Arguments({"ZEZERAD", "2", "/W"});
    else
      Arguments({"ZEZERAD", "2"});
    std::string path = dir_ + "/node2.dat";
    std::ofstream(path, std::ios::binary) << "BBSTYPE LOCAL\r\n";
    PushTestKeys("mary smith\r");
    DoorStart(path);
    EXPECT_EQ(Door.Multitasker, slash_w ? 5 : 6);
    EXPECT_TRUE(ScreenShows(slash_w ? "Dos 5.0 with Network Detected" : "Dos 5.0+ Detected"));
    EXPECT_EQ(support::StopCode([] { StopProgram(0); }), 0);
  }
}

// The exit handler switches back to the video mode the start-up found.
TEST_F(StartGraphicsTest, ExitHandlerPutsTheVideoModeBack) {
  Arguments({"ZEZERAD", "2"});
  std::string path = dir_ + "/node2.dat";
  std::ofstream(path, std::ios::binary) << "BBSTYPE LOCAL\r\n";
  PushTestKeys("mary smith\r");
  const std::uint16_t found = ConsoleVideoMode();
  DoorStart(path);
  ConsoleSetVideoMode(static_cast<std::uint16_t>(found + 1));
  EXPECT_EQ(support::StopCode([] { StopProgram(0); }), 0);
  EXPECT_EQ(ConsoleVideoMode(), found);
}

}  // namespace

// SPDX-License-Identifier: MIT
// A fresh door record, console, keyboard, test clock and temporary directory
// for each test of the control-file and drop-file readers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "doorkit/door/session.h"
#include "doorkit/doorconfig/door_settings.h"
#include "doorkit/platform/clock.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/keyboard.h"
#include "doorkit/platform/program_path.h"
#include "doorkit/platform/program_stop.h"
#include "support/console_text.h"
#include "support/door_state.h"
#include "support/scratch_dir.h"

class DoorConfigTest : public ::testing::Test {
 public:
  void SetUp() override {
    support::ResetDoorState({10, 0, 0, 0});
    doorkit::Door = doorkit::DoorSession{};
    SetArguments({});
    EnterDir();  // the working directory, where ERROR.LOG goes
  }
  void TearDown() override { support::RestoreDoorState(); }

  // The temporary directory, ending in "/"; also the working directory.
  std::string Dir() const { return dir_.slash(); }
  void EnterDir() { cwd_.emplace(dir_.path()); }

  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(Dir() + name, std::ios::binary);
    out << bytes;
  }
  // Lines ended by CR LF, as boards write them.
  static std::string CrLf(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
  }

  void SetArguments(std::initializer_list<std::string> args) {
    arguments_.assign(1, "ZEZERAD");
    arguments_.insert(arguments_.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : arguments_) argv.push_back(a.data());
    doorkit::SetDoorArguments(static_cast<int>(argv.size()), argv.data());
  }

  // The local screen's rows up to the last one with text, trailing blanks cut.
  static std::vector<std::string> ScreenLines() { return support::ScreenLines(); }

  // Runs f, which must stop the program; gives the exit code.
  template <typename F>
  static int StopCode(F f) {
    int code = support::StopCode(f);
    if (code < 0) ADD_FAILURE() << "the program did not stop";
    return code;
  }

  // The settings as the control file leaves them for a drop-file reader of
  // the kind (drop), with the directory of the test's files.
  void PrepareDropRead(std::uint8_t bbsType) {
    drop = doorkit::DoorSettings{};
    drop.BbsType = bbsType;
    drop.DropFilePath = Dir();
    drop.MaxTime = 999;
  }

  // What a drop-file reader returns, in one comparable line.
  static std::string CallerFields(const doorkit::CallerDetails& c) {
    return "port=" + std::to_string(c.ComPort) + " local=" + std::to_string(c.LocalMode) +
           " baud=" + std::to_string(c.CallerBaud) + " name=" + c.FirstName.str() + "|" + c.LastName.str() +
           " sec=" + std::to_string(c.SecurityLevel) + " min=" + std::to_string(c.MinutesAllowed) +
           " gfx=" + std::to_string(c.GraphicsMode) + " ansi=" + std::to_string(c.CallerAnsi);
  }

  doorkit::DoorSettings drop;

 private:
  support::ScratchDir dir_{"zz-doorconfig"};
  std::optional<support::WorkingDir> cwd_;
  std::vector<std::string> arguments_;
};

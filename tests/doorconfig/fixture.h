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

#include "door/session.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/program_stop.h"
#include "support/console_text.h"
#include "support/door_state.h"
#include "support/scratch_dir.h"

class DoorConfigTest : public ::testing::Test {
 public:
  void SetUp() override {
    support::ResetDoorState({10, 0, 0, 0});
    Door = DoorSession{};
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
    SetDoorArguments(static_cast<int>(argv.size()), argv.data());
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

  // Door as the control file leaves it for a drop-file reader of the kind.
  void PrepareDropRead(std::uint8_t bbsType) {
    Door.BbsType = bbsType;
    Door.DropFilePath = Dir();
    Door.MaxTime = 999;
  }

  // What a drop-file reader leaves in Door, in one comparable line.
  static std::string CallerFields() {
    return "port=" + std::to_string(Door.ComPort) + " local=" + std::to_string(Door.LocalMode) +
           " baud=" + std::to_string(Door.CallerBaud) + " name=" + Door.FirstName.str() + "|" +
           Door.LastName.str() + " sec=" + std::to_string(Door.SecurityLevel) +
           " min=" + std::to_string(Door.MinutesAllowed) + " gfx=" + std::to_string(Door.GraphicsMode) +
           " ansi=" + std::to_string(Door.CallerAnsi);
  }

 private:
  support::ScratchDir dir_{"zz-doorconfig"};
  std::optional<support::WorkingDir> cwd_;
  std::vector<std::string> arguments_;
};

// SPDX-License-Identifier: MIT
// LOGFILE, the shop's own keyword of the node control file: read through the
// door's keyword hook, kept whole, and refused without a file's path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "doorkit/doorconfig/control_file.h"
#include "doorkit/platform/program_path.h"
#include "shop/module_state.h"
#include "shop/visit_log.h"
#include "support/console_text.h"
#include "support/door_state.h"
#include "support/scratch_dir.h"

using namespace doorkit;

namespace {

class VisitLogKeywordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    support::ResetDoorState({10, 0, 0, 0});
    Module = ModuleState{};
    char program[] = "ZEZERAD";
    char* argv[] = {program, nullptr};
    SetDoorArguments(1, argv);
    cwd_.emplace(dir_.path());  // ERROR.LOG goes here
  }
  void TearDown() override { support::RestoreDoorState(); }

  // Reads a control file of one line as the shop's start-up does.
  void Read(const std::string& line) {
    std::ofstream(dir_.slash() + "node1.dat", std::ios::binary) << "BBSTYPE LOCAL\r\n" << line << "\r\n";
    ReadControlFile(dir_.slash() + "node1.dat", TakeShopKeyword);
  }

  support::ScratchDir dir_{"zz-logfile"};
  std::optional<support::WorkingDir> cwd_;
};

TEST_F(VisitLogKeywordTest, ThePathIsKeptWhole) {
  const std::pair<std::string, std::string> rows[] = {
      {"LOGFILE /var/log/Kesh Shop/visits.log", "/var/log/Kesh Shop/visits.log"},
      {"logfile " + std::string(200, 'v'), std::string(200, 'v')},
      // A ";" after a blank starts a comment; inside a word it is part of it.
      {"LOGFILE /var/log/shop;1.log  ; one log for all nodes", "/var/log/shop;1.log"},
      {"LOGFILE \"/var/log/odd ;name\"", "/var/log/odd ;name"},
      {"LOGFILE /" + std::string(299, 'l') + " ; long", "/" + std::string(299, 'l')},
      {"OTHERWORD /var/log/x", ""},
  };
  for (const auto& [line, path] : rows) {
    SCOPED_TRACE(line);
    Module = ModuleState{};
    Read(line);
    EXPECT_EQ(Module.VisitLogPath, path);
  }
}

TEST_F(VisitLogKeywordTest, NoFilesPathStops) {
  for (const char* line : {"LOGFILE", "LOGFILE /var/log/", "LOGFILE   ; the visits"}) {
    SCOPED_TRACE(line);
    support::ResetDoorState({10, 0, 0, 0});
    std::filesystem::remove(dir_.slash() + "ERROR.LOG");
    EXPECT_EQ(support::StopCode([&] { Read(line); }), 0);
    const std::vector<std::string> expected = {"ERROR: Invalid parameter",
                                               dir_.slash() + "node1.dat line 2: " + line,
                                               "LOGFILE takes the path of a file"};
    EXPECT_EQ(support::ScreenLines(), support::AsScreenRows(expected));
    EXPECT_EQ(Module.VisitLogPath, "");
  }
}

}  // namespace

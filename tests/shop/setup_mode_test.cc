// SPDX-License-Identifier: MIT
// Setup mode on the scripted keyboard: the directory prompt, the verdict, the
// fresh install and the removal menu, checked on the local screen and in the
// module list.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "doorkit/platform/console.h"
#include "doorkit/platform/keyboard.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/test_hooks.h"
#include "shop/module_main.h"
#include "shop/module_state.h"
#include "support/console_text.h"
#include "support/door_state.h"
#include "support/scratch_dir.h"

using namespace doorkit;

namespace {

namespace fs = std::filesystem;

const std::string kTitle = "`%The `4Gloamhaven `%Zez Erad";
const std::string kPrompt = "  Please enter your KESH path (/opt/kesh/): ";

using support::ForegroundAt;
using support::Row;
using support::ScreenLines;

class SetupModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    support::ResetDoorState({12, 0, 0, 0});
    Module.ModuleDir = "/srv/doors/petshop";
    Module.SetupDir.clear();
  }
  void TearDown() override { support::RestoreDoorState(); }

  void WriteList(const std::string& contents) const {
    std::ofstream(dir_ + "/3rdparty.dat", std::ios::binary) << contents;
  }
  std::string ReadList() const { return support::ReadFile(dir_ + "/3rdparty.dat"); }
  std::string Entry() const { return "/srv/doors/petshop/ZEZERAD * " + dir_ + "/\r\n" + kTitle + "\r\n"; }

  // Runs setup on the keys; the exit code of its stop.
  int RunSetup(const std::string& keys) {
    PushTestKeys(keys);
    return support::StopCode(SetupMode);
  }

  support::ScratchDir scratch_{"zz_setup"};
  std::string dir_ = scratch_.path();
};

TEST_F(SetupModeTest, AWrongPathIsAskedAgainThenTheEntryIsInstalled) {
  WriteList("Other Module\r\n");
  std::string wrong = dir_ + "/nope";
  // The right path typed without its "/", one key for the pause.
  EXPECT_EQ(RunSetup(wrong + "\r" + dir_ + "\r" + " "), 0);
  EXPECT_FALSE(Termination().fault);

  std::vector<std::string> expected = {
      "The Gloamhaven Zez Erad Setup!",
      "",
      "",
      kPrompt + wrong,
      "",
      "Path is...INVALID",
      "  " + wrong + "/3rdparty.dat does not exist.",  // the file looked for
      "",
      kPrompt + dir_,
      "",
      "Path is...VERIFIED!",
      "",
      "Installed!",
      "",
      "<MORE>",
  };
  // The typed paths are as long as the temporary directory's: they may run
  // over the end of a row, and the rows below move down.
  const std::vector<std::string> rows = support::AsScreenRows(expected);
  EXPECT_EQ(ScreenLines(), rows);
  const auto rowOf = [&](const std::string& text) {
    return static_cast<int>(std::find(rows.begin(), rows.end(), text) - rows.begin()) + 1;
  };
  EXPECT_EQ(ForegroundAt(11, rowOf("Path is...INVALID")), 4);      // INVALID in red
  EXPECT_EQ(ForegroundAt(11, rowOf("Path is...VERIFIED!")), 10);  // VERIFIED! in light green
  EXPECT_EQ(Module.SetupDir, dir_ + "/");
  EXPECT_EQ(ReadList(), "Other Module\r\n" + Entry());
}

// A directory named with a letter beyond ASCII: typed at the keyboard as the
// PC's character, tested and stored as the file system's UTF-8.
TEST_F(SetupModeTest, ADirectoryNamedInUtf8IsVerified) {
  const std::string utf8 = dir_ + "/caf\xC3\xA9";
  fs::create_directory(utf8);
  std::ofstream(utf8 + "/3rdparty.dat", std::ios::binary) << "Other Module\r\n";
  EXPECT_EQ(RunSetup(dir_ + "/caf\x82\r "), 0);
  // The typed path is as long as the temporary directory's and may run over
  // the end of its row.
  const std::vector<std::string> rows = support::AsScreenRows({kPrompt + dir_ + "/caf\x82", "", "Path is...VERIFIED!"});
  const std::vector<std::string> shown = ScreenLines();
  ASSERT_GE(shown.size(), 3 + rows.size());
  EXPECT_EQ(std::vector<std::string>(shown.begin() + 3, shown.begin() + 3 + static_cast<std::ptrdiff_t>(rows.size())), rows);
  EXPECT_EQ(Module.SetupDir, utf8 + "/");
  EXPECT_EQ(support::ReadFile(utf8 + "/3rdparty.dat"),
            "Other Module\r\n/srv/doors/petshop/ZEZERAD * " + utf8 + "/\r\n" + kTitle + "\r\n");
}

// A directory as long as a file system's names allow is taken whole.
TEST_F(SetupModeTest, ALongDirectoryIsTakenWhole) {
  const std::string deep = dir_ + "/" + std::string(200, 'k') + "/" + std::string(200, 'e');
  fs::create_directories(deep);
  std::ofstream(deep + "/3rdparty.dat", std::ios::binary) << "Other Module\r\n";
  EXPECT_EQ(RunSetup(deep + "\r "), 0);
  EXPECT_EQ(Module.SetupDir, deep + "/");
  EXPECT_EQ(support::ReadFile(deep + "/3rdparty.dat"),
            "Other Module\r\n/srv/doors/petshop/ZEZERAD * " + deep + "/\r\n" + kTitle + "\r\n");
}

TEST_F(SetupModeTest, EnterTakesTheDefaultDirectory) {
  if (fs::exists("/opt/kesh/3rdparty.dat")) GTEST_SKIP() << "a real module list is at the default place";
  // Enter, then no more keys: the prompt comes again and the keyboard runs dry.
  EXPECT_NE(RunSetup("\r"), 0);
  EXPECT_EQ(Module.SetupDir, "/opt/kesh/");
  EXPECT_EQ(Row(6), "Path is...INVALID");
}

TEST_F(SetupModeTest, MenuKeysWhenTheEntryIsThere) {
  const std::string installed = "A\r\n" + Entry() + "B\r\n";
  const std::vector<std::string> menu = {"(U)ninstall Zez Erad", "(Q)uit CONFIG"};
  std::vector<std::string> uninstalled = menu;
  uninstalled.insert(uninstalled.end(), {"Uninstalled!", "<MORE>"});
  std::vector<std::string> notInstalled = menu;
  notInstalled.push_back("The Zez Erad has not been installed yet!");
  struct Case {
    const char* name;
    std::string menuKeys;
    std::string listAfter;
    std::vector<std::string> screen;
    bool keysRunOut;  // the last key wait found no key
  };
  const Case cases[] = {
      {"Q quits", "Q", installed, menu, false},
      {"q quits", "q", installed, menu, false},
      {"code 255 quits", "\xFF", installed, menu, false},
      {"other keys redraw the menu", std::string("x\r\0;Q", 5), installed, menu, false},
      {"U removes and pauses", "U", "A\r\nB\r\n", uninstalled, true},
      {"u removes, U again finds nothing", "u U", "A\r\nB\r\n", notInstalled, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetConsoleForTests();
    ResetProgramStopForTests();
    WriteList(installed);
    int code = RunSetup(dir_ + "/\r" + c.menuKeys);
    EXPECT_EQ(Termination().fault, c.keysRunOut);
    if (!c.keysRunOut) {
      EXPECT_EQ(code, 0);
    }
    EXPECT_EQ(ReadList(), c.listAfter);
    EXPECT_EQ(ScreenLines(), c.screen);
  }
}

}  // namespace

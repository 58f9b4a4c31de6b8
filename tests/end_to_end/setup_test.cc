// The sysop runs "ZEZERAD config" at a real terminal: a wrong directory, the
// right one, the fresh install; then setup again to uninstall and quit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/programs.h"
#include "support/scratch_dir.h"
#include "tmux_pane.h"

namespace {

namespace fs = std::filesystem;

using support::ReadFile;

class SetupEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!support::BuiltPrograms().Ready()) GTEST_FAIL() << support::BuiltPrograms().missing;
    binary_ = support::BuiltPrograms().binary;
    fs::create_directory(dir_ + "/kesh");
  }

  support::ScratchDir scratch_{"zz_e2e_setup"};
  std::string binary_;
  std::string dir_ = scratch_.path();
};

TEST_F(SetupEndToEnd, InstallThenUninstall) {
  const std::string kesh = dir_ + "/kesh";
  const std::string list = kesh + "/3rdparty.dat";
  const std::string others = "Dragon Lair\r\n/doors/lair/LAIR * /opt/kesh/\r\n`0The Lair\r\n";
  std::ofstream(list, std::ios::binary) << others;

  TmuxPane pane(dir_);
  ASSERT_TRUE(pane.Start(TmuxPane::Quote(binary_) + " config"));
  ASSERT_TRUE(pane.WaitFor("Please enter your KESH path (/opt/kesh/):")) << pane.Screen();
  pane.Type(dir_ + "/nowhere");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("Path is...INVALID")) << pane.Screen();
  pane.Type(kesh);
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("Path is...VERIFIED!")) << pane.Screen();
  ASSERT_TRUE(pane.WaitFor("<MORE>")) << pane.Screen();
  EXPECT_NE(pane.Screen().find("Installed!"), std::string::npos);
  pane.Keys("Space");
  EXPECT_EQ(pane.WaitForExit(), 0) << pane.Screen();

  const std::string entry = fs::path(binary_).parent_path().string() + "/ZEZERAD * " + kesh +
                            "/\r\n`%The `4Gloamhaven `%Zez Erad\r\n";
  EXPECT_EQ(ReadFile(list), others + entry);

  // Setup again: the entry is there, so the menu comes; U, a key, then Q.
  ASSERT_TRUE(pane.Start(TmuxPane::Quote(binary_) + " CONFIG"));
  ASSERT_TRUE(pane.WaitFor("Please enter your KESH path")) << pane.Screen();
  pane.Type(kesh + "/");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("(U)ninstall Zez Erad")) << pane.Screen();
  EXPECT_EQ(ReadFile(list), others + entry) << "the menu alone changes nothing";
  pane.Type("U");
  ASSERT_TRUE(pane.WaitFor("Uninstalled!")) << pane.Screen();
  EXPECT_EQ(ReadFile(list), others);
  pane.Keys("Space");
  ASSERT_TRUE(pane.WaitFor("(Q)uit CONFIG")) << pane.Screen();
  pane.Type("Q");
  EXPECT_EQ(pane.WaitForExit(), 0) << pane.Screen();
  EXPECT_EQ(ReadFile(list), others);
  EXPECT_FALSE(fs::exists(list + ".new"));
}

}  // namespace

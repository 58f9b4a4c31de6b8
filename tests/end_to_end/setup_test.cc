// SPDX-License-Identifier: MIT
// The sysop runs "ZEZERAD config" at a real terminal: a wrong directory, the
// right one, the fresh install; then setup again to uninstall and quit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

  // Setup started in the pane (behind a prefix such as another user's
  // setpriv) with the KESH path typed at its prompt.
  ::testing::AssertionResult StartSetupFor(TmuxPane& pane, const std::string& kesh, const std::string& as = "") {
    if (!pane.Start(as + TmuxPane::Quote(binary_) + " config")) return ::testing::AssertionFailure() << "no pane";
    if (!pane.WaitFor("Please enter your KESH path")) return ::testing::AssertionFailure() << pane.Screen();
    pane.Type(kesh);
    pane.Keys("Enter");
    return ::testing::AssertionSuccess();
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

// The list stays KESH's whoever runs setup: its owner, group and mode are
// kept, a list that is a link is updated where it points, and a link planted
// at a name a new list could be expected under leads the write nowhere.
TEST_F(SetupEndToEnd, TheListStaysKeshs) {
  const std::string kesh = dir_ + "/kesh";
  const std::string list = kesh + "/3rdparty.dat";
  const std::string others = "Dragon Lair\r\n";
  const std::string entry = fs::path(binary_).parent_path().string() + "/ZEZERAD * " + kesh +
                            "/\r\n`%The `4Gloamhaven `%Zez Erad\r\n";
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* name;
    std::string listFile;  // where the list's content is
  };
  const std::string real = dir_ + "/real/list.dat", secret = dir_ + "/secret";
  fs::create_directory(dir_ + "/real");
  const Case cases[] = {{"owned by KESH's user, mode 600", list},
                        {"a link to the real list", real},
                        {"a link planted at the old temporary name", list}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_.Clear();
    fs::create_directory(kesh);
    fs::create_directory(dir_ + "/real");
    std::ofstream(c.listFile, std::ios::binary) << others;
    ASSERT_EQ(::chmod(c.listFile.c_str(), 0600), 0);
    if (root) {
      ASSERT_EQ(::chown(c.listFile.c_str(), 65534, 65534), 0);
    }
    if (c.listFile == real) fs::create_symlink("../real/list.dat", list);
    std::ofstream(secret, std::ios::binary) << "secret";
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    fs::create_symlink(secret, list + ".new");

    TmuxPane pane(dir_);
    ASSERT_TRUE(StartSetupFor(pane, kesh));
    ASSERT_TRUE(pane.WaitFor("Installed!")) << pane.Screen();
    pane.Keys("Space");
    EXPECT_EQ(pane.WaitForExit(), 0) << pane.Screen();

    EXPECT_EQ(ReadFile(c.listFile), others + entry);
    struct stat st {};
    ASSERT_EQ(::stat(c.listFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (root) {
      EXPECT_EQ(st.st_uid, 65534u);
      EXPECT_EQ(st.st_gid, 65534u);
    }
    if (c.listFile == real) {
      EXPECT_TRUE(fs::is_symlink(list));
    }
    EXPECT_EQ(ReadFile(secret), "secret");
    ASSERT_EQ(::stat(secret.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
}

// Setup run by a user who does not own the list: the new copy could not be
// given the list's owner, so setup says so and leaves the list as it was.
TEST_F(SetupEndToEnd, AListSetupCannotKeepTheOwnerOfIsLeftAsItWas) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run setup as another user";
  const std::string as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  if (std::system((as + "test -x " + TmuxPane::Quote(binary_) + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "setpriv is missing or the program is out of reach of another user";
  const std::string kesh = dir_ + "/kesh", list = kesh + "/3rdparty.dat";
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(kesh.c_str(), 0777), 0);  // the directory takes the other user's new file
  std::ofstream(list, std::ios::binary) << "Dragon Lair\r\n";
  ASSERT_EQ(::chmod(list.c_str(), 0644), 0);

  TmuxPane pane(dir_);
  ASSERT_TRUE(StartSetupFor(pane, kesh, as));
  EXPECT_EQ(pane.WaitForExit(), 5) << pane.Screen();
  EXPECT_NE(pane.Text().find(list + " belongs to user 0, group 0; a new copy cannot be given that owner"),
            std::string::npos)
      << pane.Screen();
  EXPECT_EQ(ReadFile(list), "Dragon Lair\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(list.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(kesh)) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 1u) << "a new file is left";
}

// Setup in a KESH directory that refuses the new copy of the list to the user
// who runs it (its mode lets that user read, not write): the list is left as
// it was, and the sysop learns which file could not be written and why, as
// the system said it, on the screen and in ERROR.LOG. Root writes any
// directory, so as root setup runs as another user.
TEST_F(SetupEndToEnd, ADirectoryThatRefusesTheNewListSaysWhy) {
  const std::string kesh = dir_ + "/kesh", list = kesh + "/3rdparty.dat";
  std::string as;
  if (::geteuid() == 0) {
    as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    if (std::system((as + "test -x " + TmuxPane::Quote(binary_) + " 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "setpriv is missing or the program is out of reach of another user";
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);  // ERROR.LOG goes in the working directory
  }
  std::ofstream(list, std::ios::binary) << "Dragon Lair\r\n";
  ASSERT_EQ(::chmod(list.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(kesh.c_str(), 0555), 0);
  if (::geteuid() != 0 && ::access(kesh.c_str(), W_OK) == 0)
    GTEST_SKIP() << "this user may write a directory of mode 555 all the same (a capability)";

  TmuxPane pane(dir_);
  ASSERT_TRUE(StartSetupFor(pane, kesh, as));
  EXPECT_EQ(pane.WaitForExit(), 5) << pane.Screen();
  const std::string why = "While writing " + list + " (" + kesh + " cannot be written: Permission denied)";
  EXPECT_NE(pane.Text().find(why), std::string::npos) << pane.Screen();
  const std::string log = ReadFile(dir_ + "/ERROR.LOG");
  EXPECT_NE(log.find(why + "\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Exitcode = 5\r\n"), std::string::npos) << log;
  EXPECT_EQ(ReadFile(list), "Dragon Lair\r\n");
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(kesh)) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 1u) << "a new file is left";
}

}  // namespace

// SPDX-License-Identifier: MIT
// The shop's entry in KESH's module list: added and removed with every other
// line kept whole, and the old list left intact when a rewrite fails.
#include "hostfiles/module_list.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/test_hooks.h"
#include "support/scratch_dir.h"

using namespace doorkit;

namespace {

namespace fs = std::filesystem;

// The directory handed to InstallEntry as the shop's own. It need not exist, since the tests only
// look for its text in the list.
const std::string kModuleDir = "/srv/doors/petshop";
// InstallEntry is given no title, so this has to match, byte for byte, the line it writes by
// itself. If the title changes there, it has to change here too.
const std::string kTitle = "`%The `4Gloamhaven `%Zez Erad";

// Each test works on a list in a scratch directory that plays KESH's directory. Program stops are
// switched to throw ProgramStopped, so a fatal error can be caught and its record read through
// Termination() instead of ending the test program.
class ModuleListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetStopThrowsForTests(true);
    ResetProgramStopForTests();
  }
  void TearDown() override { SetStopThrowsForTests(false); }

  std::string ListPath() const { return dir_ + "3rdparty.dat"; }
  // The command line ends in the directory that holds the list. It is compared exactly, so dir_
  // keeps its trailing slash here.
  std::string Command() const { return kModuleDir + "/ZEZERAD * " + dir_; }
  std::string Entry() const { return Command() + "\r\n" + kTitle + "\r\n"; }

  void Write(const std::string& contents, const std::string& name = "3rdparty.dat") const {
    // Binary mode keeps CR LF, lone LF and Ctrl-Z exactly as a test spells them. The unnamed
    // stream closes at the end of the statement, so the bytes are in the file before the code
    // under test opens it.
    std::ofstream(dir_ + name, std::ios::binary) << contents;
  }
  std::string Read(const std::string& name = "3rdparty.dat") const { return support::ReadFile(dir_ + name); }
  // Only the list itself is in the directory: no temporary file is left.
  void ExpectOnlyList() const {
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir_)) {
      (void)e;
      ++files;
    }
    EXPECT_EQ(files, 1);
  }

  support::ScratchDir scratch_{"zz_module_list"};
  // Built from scratch_, so it must stay declared after it: members are initialised in the order
  // of their declaration.
  std::string dir_ = scratch_.slash();
};

TEST_F(ModuleListTest, InstallAppendsTheEntryBehindTheLastLine) {
  struct Case {
    const char* name;
    std::string before;
    std::string kept;  // what the entry follows
  };
  const Case cases[] = {
      {"empty file gets an empty line first", "", "\r\n"},
      {"last line without a line end gets one", "Dragon Lair\r\nC:\\X\\LAIR * C:\\KESH\\\r\n`0Lair", "Dragon Lair\r\nC:\\X\\LAIR * C:\\KESH\\\r\n`0Lair\r\n"},
      {"lone LF ends are written as CR LF", "one\ntwo\n", "one\r\ntwo\r\n"},
      {"text after Ctrl-Z is not part of the list", "one\r\n\x1A", "one\r\n"},
      {"empty lines inside are kept", "one\r\n\r\ntwo\r\n", "one\r\n\r\ntwo\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.before);
    // False means that no entry was there before and one has now been added; an entry already
    // present gives true.
    EXPECT_FALSE(InstallEntry(dir_, kModuleDir));
    EXPECT_EQ(Read(), c.kept + Entry());
    ExpectOnlyList();
  }
}

TEST_F(ModuleListTest, InstallingTwiceLeavesTheFileAsItWas) {
  Write("Other\r\n");
  EXPECT_FALSE(InstallEntry(dir_, kModuleDir));
  std::string once = Read();
  struct stat before {};
  ASSERT_EQ(::stat(ListPath().c_str(), &before), 0);

  EXPECT_TRUE(InstallEntry(dir_, kModuleDir));
  EXPECT_EQ(Read(), once);
  struct stat after {};
  ASSERT_EQ(::stat(ListPath().c_str(), &after), 0);
  // Equal contents alone would not show that the file was left alone: a new file moved into its
  // place would hold the same bytes but have another inode.
  EXPECT_EQ(after.st_ino, before.st_ino) << "the file was rewritten";

  // Any line holding the mark counts, wherever it stands, even where the
  // file is read in two pieces in the middle of the mark.
  for (const std::string& marked : {std::string("x:/elsewhere/ZEZERAD * /k/\r\n"),
                                    "one\r\n" + std::string(8184, 'a') + "ZEZERAD * /k/\r\n"}) {
    // In the second list, "one" with its line end takes 5 bytes and the filler 8184, so the mark
    // starts at offset 8189. A first read of 8192 bytes would end after "ZEZ" and leave "ERAD" to
    // the next one.
    Write(marked);
    EXPECT_TRUE(InstallEntry(dir_, kModuleDir));
    EXPECT_EQ(Read(), marked);
  }
}

TEST_F(ModuleListTest, RemoveTakesTheLastEntryAndItsTitle) {
  struct Case {
    const char* name;
    std::string before;
    bool removed;
    std::string after;
  };
  const Case cases[] = {
      {"two entries: the last goes",
       "A\r\n/old/ZEZERAD * /k/\r\n" + kTitle + "\r\nB\r\n/new/ZEZERAD * /k/\r\n" + kTitle + "\r\nC\r\n", true,
       "A\r\n/old/ZEZERAD * /k/\r\n" + kTitle + "\r\nB\r\nC\r\n"},
      {"title missing: the command goes alone", "A\r\n/p/ZEZERAD * /k/", true, "A\r\n"},
      {"only the entry: an empty list", "/p/ZEZERAD * /k/\r\n" + kTitle + "\r\n", true, ""},
      {"small letters are not the mark", "A\r\n/p/zezerad * /k/\r\n" + kTitle + "\r\n", false,
       "A\r\n/p/zezerad * /k/\r\n" + kTitle + "\r\n"},
      {"empty file", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.before);
    // The result tells whether a marked line was found. With two entries, the /old/ one and its
    // title stay while /new/ and its title go, and line C behind them is kept.
    EXPECT_EQ(RemoveEntry(dir_), c.removed);
    EXPECT_EQ(Read(), c.after);
    ExpectOnlyList();
  }
}

TEST_F(ModuleListTest, LongListsAndLongLinesSurviveARoundTrip) {
  std::string original;
  for (int i = 0; i < 200; ++i) original += "module line " + std::to_string(i) + "\r\n";
  original += std::string(1000, 'w') + "\r\n";
  // Every line here already ends in CR LF. The round trip can only give back the same bytes
  // because of that, as installing rewrites other line ends.
  original += "tail\r\n";
  Write(original);

  EXPECT_FALSE(InstallEntry(dir_, kModuleDir));
  EXPECT_EQ(Read(), original + Entry());
  EXPECT_TRUE(RemoveEntry(dir_));
  EXPECT_EQ(Read(), original);
}

TEST_F(ModuleListTest, LongDirectoriesAreNotCutInTheEntry) {
  std::string deep = dir_ + std::string(200, 'd') + "/";
  fs::create_directory(deep);
  std::ofstream(deep + "3rdparty.dat", std::ios::binary) << "";
  // The command line comes to more than 363 characters: 151 for this directory, 11 for the mark
  // and its separators, and over 201 for the list's directory.
  std::string moduleDir = "/" + std::string(150, 'm');
  EXPECT_FALSE(InstallEntry(deep, moduleDir));
  EXPECT_EQ(support::ReadFile(deep + "3rdparty.dat"), "\r\n" + moduleDir + "/ZEZERAD * " + deep + "\r\n" + kTitle + "\r\n");
}

TEST_F(ModuleListTest, AListNamedInCapitalsIsUpdatedInPlace) {
  Write("A\r\n", "3RDPARTY.DAT");
  EXPECT_FALSE(InstallEntry(dir_, kModuleDir));
  EXPECT_EQ(Read("3RDPARTY.DAT"), "A\r\n" + Entry());
  // A count of one also shows that no second list in small letters was made beside the one in
  // capitals.
  ExpectOnlyList();
}

TEST_F(ModuleListTest, AMissingListIsFaultTwo) {
  EXPECT_THROW(InstallEntry(dir_, kModuleDir), ProgramStopped);
  EXPECT_TRUE(Termination().fault);
  EXPECT_EQ(Termination().exitCode, 2);
  EXPECT_FALSE(fs::exists(ListPath()));
}

// A disk that fills up part-way through the rewrite: the child may write only
// a few bytes per file. The fault carries the write error, and the old list
// is still there, whole.
TEST_F(ModuleListTest, ARewriteThatFailsHalfWayLeavesTheOldList) {
  // Ten lines of 20 bytes and forty of 21 make 1040 bytes, far above the child's limit of 100, so
  // neither rewrite can fit.
  std::string original;
  for (int i = 0; i < 50; ++i) original += "keep this module " + std::to_string(i) + "\r\n";
  Write(original);

  for (bool install : {true, false}) {
    SCOPED_TRACE(install ? "install" : "remove");
    // Removing needs an entry to find, or there would be nothing to rewrite.
    if (!install) Write(original + Entry());
    std::string before = Read();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The limit is set in a child because it binds the whole process. SIGXFSZ is ignored so that
    // an oversized write returns an error instead of killing the child, and _exit keeps the child
    // from running the parent's cleanup.
    if (child == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{100, 100};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      int code = 0;
      try {
        if (install) {
          InstallEntry(dir_, kModuleDir);
        } else {
          RemoveEntry(dir_);
        }
      } catch (const ProgramStopped& stopped) {
        // A stop that is no fault becomes 1 and a call that returns normally leaves 0, so neither
        // can pass for the expected fault code.
        code = Termination().fault ? stopped.exitCode : 1;
      }
      ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 101);
    EXPECT_EQ(Read(), before);
    ExpectOnlyList();
  }
}

}  // namespace

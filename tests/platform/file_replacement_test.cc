// SPDX-License-Identifier: MIT
// Whole-file replacement: the new copy is a file of the door's own beside the
// file it replaces, with the old one's owner, group and mode, and a list that
// is a link is replaced where it points.
#include "doorkit/platform/file_ops.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "doorkit/platform/text_file.h"
#include "support/scratch_dir.h"

using namespace doorkit;

namespace {

namespace fs = std::filesystem;
using support::ReadFile;

void WriteWhole(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The names in a directory, sorted.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st;
}

TEST(ReplaceFileContents, ReplacesWholeAndKeepsModeAndOwner) {
  support::ScratchDir dir;
  std::string path = dir / "3rdparty.dat";
  WriteWhole(path, "old contents");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  // As root the list may belong to the board's own user: it stays theirs.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  }
  struct stat before = StatOf(path);
  ASSERT_EQ(ReplaceFileContents(path, "new"), 0);
  EXPECT_EQ(ReadFile(path), "new");
  struct stat after = StatOf(path);
  EXPECT_NE(after.st_ino, before.st_ino) << "not replaced by a new file";
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"3rdparty.dat"});
}

// A list that is a link is rewritten where it points: the link stays a link,
// the file it leads to gets the new content and keeps its mode.
TEST(ReplaceFileContents, ALinkIsReplacedWhereItPoints) {
  support::ScratchDir dir;
  fs::create_directory(dir / "kesh");
  fs::create_directory(dir / "real");
  const std::string target = dir / "real/list.dat", link = dir / "kesh/3rdparty.dat";
  WriteWhole(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  fs::create_symlink("../real/list.dat", link);
  ASSERT_EQ(ReplaceFileContents(link, "new"), 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "../real/list.dat");
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(StatOf(target).st_mode & 07777, 0600u);
  EXPECT_EQ(Entries(dir / "kesh"), std::vector<std::string>{"3rdparty.dat"});
  EXPECT_EQ(Entries(dir / "real"), std::vector<std::string>{"list.dat"});
}

// Links planted where a new file could be expected (the name a rewrite once
// used) lead nowhere: the files they point to are not touched.
TEST(ReplaceFileContents, NeverWritesThroughAPlantedLink) {
  support::ScratchDir dir;
  const std::string path = dir / "3rdparty.dat", secret = dir / "secret";
  WriteWhole(path, "list");
  WriteWhole(secret, "secret");
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  fs::create_symlink(secret, path + ".new");
  ASSERT_EQ(ReplaceFileContents(path, "new list"), 0);
  EXPECT_EQ(ReadFile(path), "new list");
  EXPECT_EQ(ReadFile(secret), "secret");
  EXPECT_EQ(StatOf(secret).st_mode & 07777, 0600u);
  EXPECT_TRUE(fs::is_symlink(path + ".new"));
}

// The new file cannot be given the old one's owner (a sysop who is not root
// and a list that belongs to KESH's user): nothing is replaced, and the
// refusal says why.
TEST(ReplaceFileContents, AnOwnerThatCannotBeKeptLeavesTheOldFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  support::ScratchDir scratch;
  const std::string dir = scratch / "kesh", path = dir + "/3rdparty.dat";
  fs::create_directory(dir);
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  WriteWhole(path, "kesh's own");
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(9);
    int code = ReplaceFileContents(path, "new");
    std::string why = TakeFileRefusal();
    ::_exit(code == 5 && why.find(path) != std::string::npos && why.find("owner") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(path), "kesh's own");
  EXPECT_EQ(StatOf(path).st_uid, 0u);
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"3rdparty.dat"});
}

// A write that cannot finish (the file-size limit stands in for a full
// disk) reports the write error and leaves the old file as it was.
TEST(ReplaceFileContents, FailedWriteLeavesOldFile) {
  support::ScratchDir dir;
  std::string path = dir / "player.dat";
  WriteWhole(path, "old contents");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    int code = ReplaceFileContents(path, std::string(100000, 'n'));
    ::_exit(code == 101 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(path), "old contents");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"player.dat"});
}

// A new file whose replacement is still being written is not a leftover: a
// second replacement of the same file that ends first leaves it alone, and
// the first then ends as it would have.
TEST(ReplaceFileContents, ANewFileStillBeingWrittenIsNoLeftover) {
  support::ScratchDir dir;
  std::string path = dir / "3rdparty.dat";
  WriteWhole(path, "old\r\n");
  FileReplacement first;
  ASSERT_EQ(BeginFileReplacement(path, first), 0);
  WriteFileReplacement(first, "first\r\n");
  ASSERT_EQ(ReplaceFileContents(path, "second\r\n"), 0);
  EXPECT_TRUE(fs::exists(first.temp));
  EXPECT_EQ(FinishFileReplacement(first), 0);
  EXPECT_EQ(ReadFile(path), "first\r\n");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"3rdparty.dat"});
}

}  // namespace

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/file_lookup.h"
#include "platform/text_file.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

using support::ReadFile;

void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> Lines(std::string_view bytes, LineEnds ends, int n) {
  TextLines t = TextLinesFrom(bytes, ends);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(ReadTextLine(t));
  return out;
}

using V = std::vector<std::string>;

TEST(LineReader, LineEndRules) {
  // Drop files: CR ends a line (with an LF behind it belonging to it); a
  // lone LF is part of the line.
  EXPECT_EQ(Lines("a\r\nb\rc\nd\r", LineEnds::CarriageReturn, 3), (V{"a", "b", "c\nd"}));
  // Other files: CR, LF or CR LF, each one break.
  EXPECT_EQ(Lines("a\r\nb\rc\nd", LineEnds::AnyBreak, 4), (V{"a", "b", "c", "d"}));
  // LF CR is two breaks under the any-break rule.
  EXPECT_EQ(Lines("a\n\rb", LineEnds::AnyBreak, 3), (V{"a", "", "b"}));
  EXPECT_EQ(Lines("\r\n\r\nx", LineEnds::CarriageReturn, 3), (V{"", "", "x"}));
}

TEST(LineReader, CtrlZAndPastEnd) {
  TextLines t = TextLinesFrom("one\r\ntwo\x1Athree\r\n", LineEnds::AnyBreak);
  EXPECT_EQ(ReadTextLine(t), "one");
  EXPECT_EQ(ReadTextLine(t), "two");
  EXPECT_TRUE(TextAtEnd(t));
  EXPECT_EQ(ReadTextLine(t), "");
  EXPECT_EQ(ReadTextLine(t), "");
}

TEST(LineReader, LongLineCutAndRestSkipped) {
  std::string longLine(300, 'x');
  longLine[254] = 'E';
  longLine[255] = 'R';
  TextLines t = TextLinesFrom(longLine + "\r\nnext\r\n", LineEnds::CarriageReturn);
  std::string first = ReadTextLine(t);
  EXPECT_EQ(first.size(), 255u);
  EXPECT_EQ(first.back(), 'E');
  EXPECT_EQ(ReadTextLine(t), "next");
  TextLines s = TextLinesFrom("a\r\nb\r\nc\r\n", LineEnds::AnyBreak);
  SkipTextLines(s, 2);
  EXPECT_EQ(ReadTextLine(s), "c");
}

TEST(TextFiles, OpenAppendAndErrors) {
  support::ScratchDir dir;
  TextLines t;
  EXPECT_EQ(OpenTextLines(dir / "missing.txt", LineEnds::AnyBreak, t), 2);
  EXPECT_EQ(OpenTextLines(dir / "no/such/dir.txt", LineEnds::AnyBreak, t), 3);
  ASSERT_EQ(AppendTextLines(dir / "log.txt", {"first"}), 0);
  ASSERT_EQ(AppendTextLines(dir / "log.txt", {"second", ""}), 0);
  EXPECT_EQ(ReadFile(dir / "log.txt"), "first\r\nsecond\r\n\r\n");
  ASSERT_EQ(OpenTextLines(dir / "log.txt", LineEnds::CarriageReturn, t), 0);
  EXPECT_EQ(ReadTextLine(t), "first");
  EXPECT_EQ(AppendTextLines(dir.path(), {"x"}), 5);  // a directory
}

TEST(RecordFiles, ReadWriteAndPastEnd) {
  support::ScratchDir dir;
  std::string path = dir / "records.dat";
  WriteWhole(path, std::string(10, '\0'));
  const char rec[5] = {'a', 'b', 'c', 'd', 'e'};
  ASSERT_EQ(WriteFileRecord(path, 1, 5, rec), 0);
  char back[5] = {};
  ASSERT_EQ(ReadFileRecord(path, 1, 5, back), 0);
  EXPECT_EQ(std::string(back, 5), "abcde");
  EXPECT_EQ(ReadFileRecord(path, 2, 5, back), 100);
  EXPECT_EQ(ReadFileRecord(dir / "none.dat", 0, 5, back), 2);
  char block[12];
  EXPECT_EQ(ReadFileBlock(path, sizeof block, block), 100);
  EXPECT_EQ(ReadFileBlock(path, 10, block), 0);
}

TEST(ReplaceFileContents, ReplacesWholeAndKeepsMode) {
  support::ScratchDir dir;
  std::string path = dir / "player.dat";
  WriteWhole(path, "old contents");
  fs::permissions(path, fs::perms(0640));
  ASSERT_EQ(ReplaceFileContents(path, "new"), 0);
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_FALSE(fs::exists(path + ".new"));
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
  EXPECT_FALSE(fs::exists(path + ".new"));
}

TEST(IoErrorCode, MapsErrno) {
  struct Case {
    int err;
    bool write;
    int code;
  } cases[] = {{ENOENT, false, 2}, {ENOTDIR, false, 3}, {EMFILE, false, 4}, {EACCES, false, 5},
               {EBADF, false, 6},  {ENOSPC, true, 101}, {EIO, false, 161},  {EIO, true, 160},
               {EINVAL, false, 100}, {EINVAL, true, 101}};
  for (const Case& c : cases) EXPECT_EQ(IoErrorCode(c.err, c.write), c.code) << c.err;
}

TEST(FileLookup, ExactThenIgnoringCase) {
  support::ScratchDir dir;
  std::string base = dir.path() + "/";
  WriteWhole(dir / "door.sys", "x");
  WriteWhole(dir / "PLAYER.DAT", "x");
  EXPECT_EQ(LookupFile(base, "DOOR.SYS"), base + "door.sys");
  EXPECT_EQ(LookupFile(base, "player.dat"), base + "PLAYER.DAT");
  EXPECT_EQ(LookupFile(base, "ERROR.LOG"), base + "ERROR.LOG");  // missing: the fixed spelling
  EXPECT_EQ(LookupPath(base + "Door.Sys"), base + "door.sys");
  WriteWhole(dir / "Door.Sys", "exact");
  EXPECT_EQ(LookupPath(base + "Door.Sys"), base + "Door.Sys");  // exact wins
  EXPECT_EQ(LookupFile(base + "nodir/", "x"), base + "nodir/x");
}

}  // namespace

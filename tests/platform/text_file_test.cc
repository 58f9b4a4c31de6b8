// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "doorkit/platform/file_lookup.h"
#include "doorkit/platform/file_ops.h"
#include "doorkit/platform/text_file.h"
#include "support/scratch_dir.h"

using namespace doorkit;

namespace {

namespace fs = std::filesystem;

using support::ReadFile;

void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> Lines(std::string_view bytes, int n) {
  TextLines t = TextLinesFrom(bytes);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(ReadTextLine(t));
  return out;
}

using V = std::vector<std::string>;

TEST(LineReader, LineEndRules) {
  // CR, LF or CR LF, each one break, wherever the file was written.
  EXPECT_EQ(Lines("a\r\nb\rc\nd", 4), (V{"a", "b", "c", "d"}));
  EXPECT_EQ(Lines("\r\n\r\nx", 3), (V{"", "", "x"}));
  // LF CR is two breaks.
  EXPECT_EQ(Lines("a\n\rb", 3), (V{"a", "", "b"}));
  // A CR LF pair split between two chunks of the file is still one break.
  std::string split = std::string(8191, 'a') + "\r\nnext\n";
  EXPECT_EQ(Lines(split, 3), (V{std::string(255, 'a'), "next", ""}));
}

TEST(LineReader, CtrlZAndPastEnd) {
  TextLines t = TextLinesFrom("one\r\ntwo\x1Athree\r\n");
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
  TextLines t = TextLinesFrom(longLine + "\r\nnext\r\n");
  std::string first = ReadTextLine(t);
  EXPECT_EQ(first.size(), 255u);
  EXPECT_EQ(first.back(), 'E');
  EXPECT_EQ(ReadTextLine(t), "next");
  TextLines s = TextLinesFrom("a\r\nb\r\nc\r\n");
  SkipTextLines(s, 2);
  EXPECT_EQ(ReadTextLine(s), "c");
}

TEST(TextFiles, OpenAppendAndErrors) {
  support::ScratchDir dir;
  TextLines t;
  EXPECT_EQ(OpenTextLines(dir / "missing.txt", t), 2);
  EXPECT_EQ(OpenTextLines(dir / "no/such/dir.txt", t), 3);
  ASSERT_EQ(AppendTextLines(dir / "log.txt", {"first"}), 0);
  ASSERT_EQ(AppendTextLines(dir / "log.txt", {"second", ""}), 0);
  EXPECT_EQ(ReadFile(dir / "log.txt"), "first\r\nsecond\r\n\r\n");
  ASSERT_EQ(OpenTextLines(dir / "log.txt", t), 0);
  EXPECT_EQ(ReadTextLine(t), "first");
  EXPECT_EQ(AppendTextLines(dir.path(), {"x"}), 5);  // a directory
}

// Only a regular file is read as text or records: anything else is refused
// at once, without waiting for the pipe's other end, with a note of what it is.
TEST(TextFiles, WhatIsNotAFileIsRefused) {
  support::ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir / "subdir");
  fs::create_symlink("/dev/zero", dir / "zero");
  struct Case {
    std::string path;
    std::string kind;
  } cases[] = {{dir / "fifo", "a named pipe"}, {dir / "subdir", "a directory"}, {dir / "zero", "a character device"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TakeFileRefusal();
    TextLines t;
    EXPECT_EQ(OpenTextLines(c.path, t), 5);
    std::string why = TakeFileRefusal();
    EXPECT_NE(why.find(c.path), std::string::npos) << why;
    EXPECT_NE(why.find(c.kind), std::string::npos) << why;
    EXPECT_EQ(TakeFileRefusal(), "");
    // Record files the same way (player.dat, a PCBOARD.SYS).
    char record[4];
    EXPECT_EQ(ReadFileRecord(c.path, 0, sizeof record, record), 5);
    EXPECT_EQ(WriteFileRecord(c.path, 0, sizeof record, record), 5);
    EXPECT_NE(TakeFileRefusal().find(c.kind), std::string::npos);
  }
}

// The peak of the process's resident memory in KiB since the last reset.
long PeakResidentKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// A file of 100 MB without a line end is read through in chunks: the line is
// cut, the rest skipped as it is read, and the process never holds the file.
TEST(TextFiles, AHugeOneLineFileIsReadInBoundedMemory) {
  support::ScratchDir dir;
  const std::string path = dir / "huge.txt";
  WriteWhole(path, "start");
  fs::resize_file(path, 100u << 20);  // the rest NULs, no line end
  std::ofstream(path, std::ios::binary | std::ios::app) << "\nsecond\n";
  // The peak is reset to what the process holds now (Linux's clear_refs).
  std::ofstream("/proc/self/clear_refs") << "5";
  long before = PeakResidentKib();
  ASSERT_GT(before, 0);
  TextLines t;
  ASSERT_EQ(OpenTextLines(path, t), 0);
  std::string first = ReadTextLine(t);
  EXPECT_EQ(first.size(), 255u);
  EXPECT_EQ(first.substr(0, 5), "start");
  EXPECT_EQ(ReadTextLine(t), "second");
  EXPECT_TRUE(TextAtEnd(t));
  EXPECT_LT(PeakResidentKib() - before, 16 * 1024) << "the peak grew by more than 16 MB";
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

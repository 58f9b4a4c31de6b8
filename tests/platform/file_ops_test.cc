// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "doorkit/platform/file_ops.h"
#include "doorkit/platform/write_all.h"
#include "support/scratch_dir.h"

using namespace doorkit;

namespace {

namespace fs = std::filesystem;
using support::ReadFile;

// Appends one line through OpenAppendFile; the errno value, 0 when written.
int AppendLine(const std::string& path, const std::string& line) {
  int err = 0;
  int fd = OpenAppendFile(path, 1, err);
  if (fd < 0) return err;
  err = WriteAll(fd, line);
  // The descriptor is closed even when the write failed, and the write's error takes precedence
  // over the one from closing.
  const int closed = CloseFile(fd, true);
  return err != 0 ? err : closed;
}

TEST(OpenAppendFile, CreatesAMissingFileAndAppendsToAnExistingOne) {
  support::ScratchDir dir;
  ASSERT_EQ(AppendLine(dir / "log", "one\n"), 0);
  ASSERT_EQ(AppendLine(dir / "log", "two\n"), 0);
  EXPECT_EQ(ReadFile(dir / "log"), "one\ntwo\n");
}

TEST(OpenAppendFile, FollowsAnExistingLinkButNeverMakesAFileThroughOne) {
  support::ScratchDir dir;
  // A log the owner keeps elsewhere, linked into place: appended to.
  std::ofstream(dir / "kept") << "old\n";
  fs::create_symlink(dir / "kept", dir / "linked");
  ASSERT_EQ(AppendLine(dir / "linked", "new\n"), 0);
  EXPECT_EQ(ReadFile(dir / "kept"), "old\nnew\n");

  // A link planted where a new file would be made: refused, nothing made.
  fs::create_symlink(dir / "victim", dir / "planted");
  // Unlike "kept" above, "victim" does not exist, so following this link would mean creating a
  // file at a place the link chose.
  EXPECT_EQ(AppendLine(dir / "planted", "x\n"), EEXIST);
  EXPECT_FALSE(fs::exists(dir / "victim"));
}

// The rule for logs in a directory others may write: a link is followed only
// when its owner owns the file it leads to. (As root, which can give a link
// another owner.)
TEST(OpenAppendFile, ALinkWhoseOwnerDoesNotOwnItsTargetIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link another owner";
  support::ScratchDir dir;
  std::ofstream(dir / "target") << "old\n";
  fs::create_symlink(dir / "target", dir / "own");
  fs::create_symlink(dir / "target", dir / "planted");
  ASSERT_EQ(::lchown((dir / "planted").c_str(), 4242, 4242), 0);
  int err = 0;
  int fd = OpenAppendFile(dir / "own", 1, err, LinkRule::OwnerMustMatch);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(OpenAppendFile(dir / "planted", 1, err, LinkRule::OwnerMustMatch), -1);
  EXPECT_EQ(err, ELOOP);
  EXPECT_EQ(WhyLinkNotFollowed(dir / "planted"),
            dir / "planted" + " is a link of user 4242 to a file of user 0; such a link is not followed");
  EXPECT_EQ(WhyLinkNotFollowed(dir / "own"), "");
  EXPECT_EQ(ReadFile(dir / "target"), "old\n");
}

// Appending whole or not at all under the file-size limit: bytes the limit
// would cut are not begun.
TEST(AppendWhole, BytesTheFileSizeLimitWouldCutAreNotBegun) {
  support::ScratchDir dir;
  std::ofstream(dir / "log") << std::string(90, 'x');
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const rlimit limit{100, before.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  int err = 0;
  const int fd = OpenAppendFile(dir / "log", 1, err);
  const int cut = AppendWhole(fd, std::string(20, 'y')), fits = AppendWhole(fd, std::string(10, 'z'));
  ::close(fd);
  ::setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_EQ(cut, EFBIG);
  EXPECT_EQ(fits, 0);
  EXPECT_EQ(ReadFile(dir / "log"), std::string(90, 'x') + std::string(10, 'z'));
}

TEST(OpenAppendFile, AFifoWithoutReaderFailsAtOnce) {
  support::ScratchDir dir;
  // Opening a FIFO for writing normally blocks until a reader comes; a non-blocking open fails
  // with ENXIO instead, so a stray FIFO cannot hang the program.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(AppendLine(dir / "fifo", "x\n"), ENXIO);
}

TEST(WhyNotWritableDirectory, SaysWhatStopsANewFile) {
  support::ScratchDir dir;
  // An empty answer means a file can be made there; otherwise the text names the path and the
  // reason.
  EXPECT_EQ(WhyNotWritableDirectory(dir.path()), "");
  EXPECT_EQ(WhyNotWritableDirectory(dir / "gone"), dir / "gone" + " cannot be reached: No such file or directory");
  std::ofstream(dir / "file") << "x";
  EXPECT_EQ(WhyNotWritableDirectory(dir / "file"), dir / "file" + " is a regular file, not a directory");
}

TEST(WriteAll, PutsEveryByteThroughANonBlockingPipeAndReportsAClosedOne) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  // Once the pipe is full, a non-blocking write fails with EAGAIN, so WriteAll has to wait for
  // room and carry on from where it stopped.
  ASSERT_EQ(::fcntl(p[1], F_SETFL, ::fcntl(p[1], F_GETFL) | O_NONBLOCK), 0);
  const std::string data(1 << 20, 'z');  // far more than a pipe holds
  std::string got;
  // Has to run alongside the write, because nothing else empties the pipe.
  std::thread reader([&] {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(p[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
  });
  EXPECT_EQ(WriteAll(p[1], data), 0);
  ::close(p[1]);
  // The reader's loop ends when read returns 0, which needs the write end closed first; joining
  // before that would hang.
  reader.join();
  EXPECT_EQ(got.size(), data.size());

  ASSERT_EQ(::pipe(p), 0);
  ::close(p[0]);
  // By default SIGPIPE would end the test process before write could return EPIPE.
  std::signal(SIGPIPE, SIG_IGN);  // as the program has it
  EXPECT_EQ(WriteAll(p[1], "x"), EPIPE);
  ::close(p[1]);
}

TEST(WriteAll, AFullDescriptorThatStaysFullEndsAfterTheWait) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ASSERT_EQ(::fcntl(p[1], F_SETFL, ::fcntl(p[1], F_GETFL) | O_NONBLOCK), 0);
  // Nobody reads here, so the third argument, which limits the wait, is what brings the call back.
  EXPECT_EQ(WriteAll(p[1], std::string(1 << 20, 'z'), 50), EAGAIN);
  ::close(p[0]);
  ::close(p[1]);
}

}  // namespace

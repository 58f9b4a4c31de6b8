// SPDX-License-Identifier: MIT
// The waits with the real clock: a hang-up, terminate or interrupt signal
// ends any wait at once by stopping the program (while the exit handlers
// run, the wait is kept whole), the wait for a file to go ends the
// moment it goes, and the wait for a turn in a file's queue ends when the
// turn comes or the time is up.
#include <gtest/gtest.h>
#include <csignal>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "doorkit/platform/clock.h"
#include "doorkit/platform/file_ops.h"
#include "doorkit/platform/file_queue.h"
#include "doorkit/platform/file_wait.h"
#include "doorkit/platform/test_hooks.h"
#include "support/platform_state.h"
#include "support/scratch_dir.h"

using namespace doorkit;

namespace {

namespace fs = std::filesystem;

class RealWait : public ::testing::Test {
 protected:
  void SetUp() override {
    support::ResetPlatformState({12, 0, 0, 0});
    UseRealClock();
    InstallSignalHandlers();
    ResetSignalsForTests();
  }
  void TearDown() override {
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
    ResetSignalsForTests();
    support::RestorePlatformState();
    for (int sig : {SIGHUP, SIGTERM, SIGINT}) std::signal(sig, SIG_DFL);
  }
  // Another process does something to this one (or to a file) after ms.
  template <typename F>
  void After(int ms, F action) {
    child_ = ::fork();
    if (child_ == 0) {
      ::usleep(static_cast<useconds_t>(ms) * 1000);
      action();
      ::_exit(0);
    }
  }
  // Each of the three signals, sent 50 ms into a long wait, ends it at once
  // by stopping the program; a signal that came before the wait as well.
  void ExpectSignalsToStop(void (*wait)()) {
    for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
      SCOPED_TRACE(sig);
      ResetSignalsForTests();
      const pid_t self = ::getpid();
      After(50, [&] { ::kill(self, sig); });
      const std::int64_t start = MonotonicMs();
      EXPECT_EQ(support::StopCode(wait), 0);
      EXPECT_LT(MonotonicMs() - start, 1000);
      ::waitpid(child_, nullptr, 0);
      child_ = -1;
    }
    ResetSignalsForTests();
    std::raise(SIGTERM);
    EXPECT_EQ(support::StopCode(wait), 0);
  }
  pid_t child_ = -1;
};

TEST_F(RealWait, SignalEndsADelayAtOnceThroughTheStop) {
  ExpectSignalsToStop([] { Delay(10000); });
}

std::int64_t gWaitedInHandler = -1;
void HandlerThatWaits() {
  const std::int64_t start = MonotonicMs();
  Delay(150);
  gWaitedInHandler = MonotonicMs() - start;
}

TEST_F(RealWait, WaitsOfTheExitHandlersAreKeptWhole) {
  InstallExitHandler(HandlerThatWaits);
  std::raise(SIGHUP);
  EXPECT_EQ(support::StopCode([] { StopProgram(0); }), 0);
  EXPECT_GE(gWaitedInHandler, 150);
}

TEST_F(RealWait, WaitForAFileToGoEndsWhenItGoes) {
  support::ScratchDir scratch("zz_wait");
  const std::string file = scratch / "player.daX";
  struct Case {
    const char* what;
    void (*act)(const std::string& file);
    bool goes;
  };
  const Case cases[] = {
      {"deleted", [](const std::string& f) { fs::remove(f); }, true},
      {"renamed away", [](const std::string& f) { fs::rename(f, f + ".old"); }, true},
      {"another file renamed onto it",
       [](const std::string& f) {
         std::ofstream(f + ".new") << "";
         fs::rename(f + ".new", f);
       },
       true},
      {"left alone", [](const std::string&) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(file + ".old");
    std::ofstream(file) << "";
    FileIdentity identity;
    ASSERT_TRUE(IdentityOfFile(file, identity));
    After(50, [&] { c.act(file); });
    const std::int64_t start = MonotonicMs();
    const bool went = WaitForFileToGo(file, &identity, c.goes ? 5000 : 400);
    const std::int64_t waited = MonotonicMs() - start;
    EXPECT_EQ(went, c.goes);
    if (c.goes) {
      EXPECT_LT(waited, 2000);
    } else {
      EXPECT_GE(waited, 400);
    }
    ::waitpid(child_, nullptr, 0);
    child_ = -1;
  }
}

// Another process holds the file's queue for ms and then ends, which hands
// the turn on.
pid_t HoldQueue(const std::string& file, int ms) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return -1;
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::usleep(static_cast<useconds_t>(ms) * 1000);
    ::_exit(0);
  }
  ::close(fd);  // the holder's copy keeps the turn
  return holder;
}

TEST_F(RealWait, TurnInAQueueComesWhenTheHolderLeavesOrNotAtAll) {
  support::ScratchDir scratch("zz_queue");
  const std::string file = scratch / "player.dat";
  std::ofstream(file) << "records";
  struct Case {
    const char* what;
    int heldMs;  // 0: nobody holds the queue
    int waitMs;
    bool turn;
  };
  const Case cases[] = {
      {"free", 0, 5000, true},
      {"held for 100 ms", 100, 5000, true},
      {"held past the wait", 5000, 300, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t holder = c.heldMs > 0 ? HoldQueue(file, c.heldMs) : 0;
    ASSERT_GE(holder, 0);
    const std::int64_t start = MonotonicMs();
    const int fd = JoinFileQueue(file, c.waitMs);
    const std::int64_t waited = MonotonicMs() - start;
    EXPECT_EQ(fd >= 0, c.turn);
    EXPECT_GE(waited, c.turn ? c.heldMs / 2 : c.waitMs);
    EXPECT_LT(waited, c.turn ? c.heldMs + 1000 : c.waitMs + 1000);
    if (holder > 0) {
      ::kill(holder, SIGKILL);
      ::waitpid(holder, nullptr, 0);
    }
    LeaveFileQueue(fd);
  }
  EXPECT_EQ(JoinFileQueue(scratch / "missing", 300), -1);
  EXPECT_EQ(JoinFileQueue(scratch.path(), 300), -1) << "a directory has no queue";
}

std::string gQueueFile;
int gHandlerTurn = 0;
void HandlerThatQueues() {
  const std::int64_t start = MonotonicMs();
  gHandlerTurn = JoinFileQueue(gQueueFile, 300);
  gWaitedInHandler = MonotonicMs() - start;
}

// The signal handlers let a blocking call restart, so the wait for a turn
// must be ended another way: a signal during it, or just before it, stops
// the program at once; while the exit handlers run, the wait is kept whole.
TEST_F(RealWait, SignalEndsTheWaitForATurnThroughTheStop) {
  support::ScratchDir scratch("zz_queue");
  gQueueFile = scratch / "player.dat";
  std::ofstream(gQueueFile) << "records";
  const pid_t holder = HoldQueue(gQueueFile, 10000);
  ASSERT_GT(holder, 0);
  ExpectSignalsToStop([] { (void)JoinFileQueue(gQueueFile, 5000); });

  ResetSignalsForTests();
  ResetProgramStopForTests();
  SetStopThrowsForTests(true);
  InstallExitHandler(HandlerThatQueues);
  std::raise(SIGHUP);
  const pid_t self = ::getpid();
  After(50, [&] { ::kill(self, SIGTERM); });
  EXPECT_EQ(support::StopCode([] { StopProgram(0); }), 0);
  EXPECT_EQ(gHandlerTurn, -1);
  EXPECT_GE(gWaitedInHandler, 300);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
}

}  // namespace

// SPDX-License-Identifier: MIT
// The lock file beside a data file: taken at once, waited for, taken over
// when stale, never held by two processes at once, and a holder that hangs
// holding the next process no longer than about a second.
#include "hostfiles/data_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "doorkit/platform/clock.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/test_hooks.h"
#include "support/console_text.h"
#include "support/platform_state.h"
#include "support/scratch_dir.h"

using namespace doorkit;

namespace {

namespace fs = std::filesystem;

std::string gLock;         // the lock file the observers act on
int gWaits = 0;            // waits seen by the observers
int gRemoveAtWait = 0;     // the holder removes its lock during this wait
int gRetakeAtWait = 0;     // another node takes the lock again right after this wait

int gCreations = 0;         // creations of the lock tried so far

void CountWaits(int waits) { gWaits = waits; }
// Another node takes the lock between the test and the first creation.
void OtherNodeTakesItFirst() {
  if (++gCreations == 1) std::ofstream(gLock, std::ios::binary) << "other node";
}
void HolderLeaves(int waits) {
  gWaits = waits;
  if (waits == gRemoveAtWait) fs::remove(gLock);
  if (waits == gRetakeAtWait) std::ofstream(gLock, std::ios::binary) << "other node";
}

using support::ReadFile;

class DataLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(Data(), std::ios::binary) << "records";
    gLock = dir_ + "player.daX";
    gWaits = 0;
    gRemoveAtWait = gRetakeAtWait = 0;
    gCreations = 0;
    SetLockWaitObserverForTests(CountWaits);
    ForgetLocksForTests();
    support::ResetPlatformState({10, 0, 0, 0});
  }
  void TearDown() override {
    SetLockWaitObserverForTests(nullptr);
    SetLockCreateObserverForTests(nullptr);
    support::RestorePlatformState();
  }
  std::string Data() const { return dir_ + "player.dat"; }
  support::ScratchDir scratch_{"zz_lock"};
  std::string dir_ = scratch_.slash();
};

TEST_F(DataLockTest, LockName) {
  EXPECT_EQ(LockName("/kesh/player.dat"), "/kesh/player.daX");
  EXPECT_EQ(LockName("a"), "X");
  EXPECT_EQ(LockName(""), "");
}

TEST_F(DataLockTest, NoLockIsTakenAtOnceAndUnlockRemovesIt) {
  LockDataFile(Data(), true);
  EXPECT_EQ(gWaits, 0);
  ASSERT_TRUE(fs::exists(gLock));
  EXPECT_EQ(fs::file_size(gLock), 0u);
  UnlockDataFile(Data());
  EXPECT_FALSE(fs::exists(gLock));
  UnlockDataFile(Data());  // nothing to remove: nothing happens
  EXPECT_EQ(ReadFile(Data()), "records");
}

TEST_F(DataLockTest, StaleLockIsTakenOverAfterNineWaits) {
  std::ofstream(gLock, std::ios::binary) << "left behind";
  LockDataFile(Data(), true);
  EXPECT_EQ(gWaits, 9);
  ASSERT_TRUE(fs::exists(gLock));
  EXPECT_EQ(ReadFile(gLock), "");  // deleted and created anew
}

TEST_F(DataLockTest, LockReleasedDuringTheThirdWait) {
  std::ofstream(gLock, std::ios::binary) << "";
  gRemoveAtWait = 3;
  SetLockWaitObserverForTests(HolderLeaves);
  LockDataFile(Data(), true);
  EXPECT_EQ(gWaits, 3);
  EXPECT_TRUE(fs::exists(gLock));
}

// Each lock found gets nine waits of its own and one deletion: another
// node that takes the lock right after the stale one is deleted, and never
// lets it go, is itself taken over nine waits later.
TEST_F(DataLockTest, LockRetakenAfterTheDeletionGetsNineWaitsOfItsOwn) {
  std::ofstream(gLock, std::ios::binary) << "";
  gRetakeAtWait = 9;
  SetLockWaitObserverForTests(HolderLeaves);
  LockDataFile(Data(), true);
  EXPECT_EQ(gWaits, 18);
  EXPECT_EQ(ReadFile(gLock), "");
}

TEST_F(DataLockTest, LockNamedInAnotherCaseIsWaitedFor) {
  std::ofstream(dir_ + "PLAYER.DAX", std::ios::binary) << "";
  LockDataFile(Data(), true);
  EXPECT_EQ(gWaits, 9);
  EXPECT_FALSE(fs::exists(dir_ + "PLAYER.DAX"));
  EXPECT_TRUE(fs::exists(gLock));
}

TEST_F(DataLockTest, MissingDataFileIsReportedOnScreenAndInErrorLog) {
  fs::remove(Data());
  std::string cwd = fs::current_path();
  fs::current_path(dir_);
  // An ERROR.LOG already there is the same file; what it holds is kept.
  std::ofstream("ERROR.LOG", std::ios::binary) << "earlier record\r\n";
  int exitCode = -1;
  try {
    LockDataFile(Data(), true);
  } catch (const ProgramStopped& stop) {
    exitCode = stop.exitCode;
  }
  fs::current_path(cwd);
  EXPECT_EQ(exitCode, 0);
  EXPECT_FALSE(Termination().fault);
  std::string line = Data() + " does not exist!";
  EXPECT_EQ(support::ScreenText().substr(0, line.size()), line);
  // The line of its own, then the dated record that every start-up message
  // leaves.
  EXPECT_EQ(ReadFile(dir_ + "ERROR.LOG"), "earlier record\r\n" + Data() + " Did Not Exist!\r\n" +
                                              "ZEZERAD - 2026-12-22 10:00:00\r\n" + line + "\r\n");
  EXPECT_FALSE(fs::exists(dir_ + "error.log"));
  EXPECT_FALSE(fs::exists(gLock));
}

TEST_F(DataLockTest, MissingErrorLogIsCreatedAndAFailureThereIsAFault) {
  fs::remove(Data());
  std::string cwd = fs::current_path();
  fs::current_path(dir_);
  try {
    LockDataFile(Data(), true);
  } catch (const ProgramStopped&) {
  }
  EXPECT_EQ(ReadFile(dir_ + "error.log").substr(0, Data().size() + 17), Data() + " Did Not Exist!\r\n");

  // error.log that cannot be opened for appending (a directory of that name).
  fs::remove(dir_ + "error.log");
  fs::create_directory(dir_ + "error.log");
  ResetProgramStopForTests();
  try {
    LockDataFile(Data(), true);
  } catch (const ProgramStopped&) {
  }
  fs::current_path(cwd);
  EXPECT_TRUE(Termination().fault);
  EXPECT_NE(Termination().exitCode, 0);
}

TEST_F(DataLockTest, MissingDataFileMayBeLockedWhenNotRequired) {
  fs::remove(Data());
  LockDataFile(Data(), false);
  EXPECT_TRUE(fs::exists(gLock));
  EXPECT_FALSE(fs::exists(Data()));
}

// A node that finds the lock free but loses it to another node before its
// own creation waits for that node's lock like for any other.
TEST_F(DataLockTest, LockTakenBetweenTestAndCreationIsWaitedFor) {
  SetLockCreateObserverForTests(OtherNodeTakesItFirst);
  gRemoveAtWait = 2;
  SetLockWaitObserverForTests(HolderLeaves);
  LockDataFile(Data(), true);
  EXPECT_EQ(gCreations, 2);
  EXPECT_EQ(gWaits, 2);
  EXPECT_EQ(ReadFile(gLock), "");  // ours, not the other node's
}

// Processes released at the same moment, round after round, each taking the
// lock and holding it a little (as a node reads or writes a record): the
// marker that a holder creates exclusively must never be there already, and
// every process has the lock within a second of its release. In the rounds
// with a lock left by a crashed program, the losers take it over as stale
// and then wait for each other as for any lock.
struct Taken {
  int clash = 0;        // the marker was there: two holders at once
  std::int64_t ms = 0;  // from the release to the lock
};

std::vector<Taken> Race(const std::string& data, const std::string& dir, int processes, int rounds, bool staleFirst) {
  const std::string marker = dir + "holder";
  std::vector<Taken> taken;
  std::vector<std::array<int, 2>> go(static_cast<std::size_t>(processes));
  int done[2];
  if (::pipe(done) != 0) return taken;
  std::vector<pid_t> children;
  for (int p = 0; p < processes; ++p) {
    if (::pipe(go[static_cast<std::size_t>(p)].data()) != 0) return taken;
    pid_t child = ::fork();
    if (child < 0) return taken;
    if (child == 0) {
      // Only the parent may hold the write ends: the child ends when its pipe closes.
      for (int q = 0; q <= p; ++q) ::close(go[static_cast<std::size_t>(q)][1]);
      ::close(done[0]);
      UseRealClock();
      char c;
      while (::read(go[static_cast<std::size_t>(p)][0], &c, 1) == 1) {
        Taken t;
        const std::int64_t start = MonotonicMs();
        LockDataFile(data, true);
        t.ms = MonotonicMs() - start;
        int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) {
          t.clash = 1;
        } else {
          ::close(fd);
          ::usleep(5000);
          ::unlink(marker.c_str());
        }
        UnlockDataFile(data);
        if (::write(done[1], &t, sizeof t) != sizeof t) break;
      }
      ::_exit(0);
    }
    children.push_back(child);
    ::close(go[static_cast<std::size_t>(p)][0]);
  }
  for (int round = 0; round < rounds; ++round) {
    if (staleFirst) std::ofstream(dir + "player.daX", std::ios::binary) << "";
    for (auto& pipeEnds : go) (void)!::write(pipeEnds[1], "g", 1);
    for (int p = 0; p < processes; ++p) {
      Taken t;
      if (::read(done[0], &t, sizeof t) != sizeof t) break;
      taken.push_back(t);
    }
  }
  for (auto& pipeEnds : go) ::close(pipeEnds[1]);
  for (pid_t child : children) ::waitpid(child, nullptr, 0);
  ::close(done[0]);
  ::close(done[1]);
  return taken;
}

TEST_F(DataLockTest, ProcessesRacingForTheLockTakeItInTurnWithinASecond) {
  SetLockWaitObserverForTests(nullptr);
  struct Case {
    int processes;
    bool staleFirst;
  };
  for (const Case& c : {Case{2, false}, Case{3, false}, Case{2, true}, Case{3, true}}) {
    SCOPED_TRACE(testing::Message() << c.processes << " processes" << (c.staleFirst ? ", a stale lock there" : ""));
    const int rounds = c.staleFirst ? 3 : 20;
    std::vector<Taken> taken = Race(Data(), dir_, c.processes, rounds, c.staleFirst);
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(c.processes * rounds));
    std::int64_t longest = 0;
    int clashes = 0;
    for (const Taken& t : taken) {
      longest = std::max(longest, t.ms);
      clashes += t.clash;
    }
    EXPECT_EQ(clashes, 0) << "two holders at once";
    EXPECT_LT(longest, 1000) << "a process waited " << longest << " ms for the lock";
    EXPECT_FALSE(fs::exists(gLock));
  }
}

// A holder that hangs with the lock (stopped, say) holds the next process
// up for the half second its turn in the queue may take and the lock's nine
// waits; then the lock is taken over as any stale lock is, and the holder,
// going on, leaves it to the one that took it.
TEST_F(DataLockTest, StoppedHolderHoldsTheNextProcessAboutASecond) {
  SetLockWaitObserverForTests(nullptr);
  UseRealClock();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    LockDataFile(Data(), true);
    (void)!::write(ready[1], "h", 1);
    ::raise(SIGSTOP);
    UnlockDataFile(Data());
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, WUNTRACED), holder);
  ASSERT_TRUE(WIFSTOPPED(status));
  const std::int64_t start = MonotonicMs();
  LockDataFile(Data(), true);
  const std::int64_t waited = MonotonicMs() - start;
  EXPECT_TRUE(DataFileLocked(Data()));
  ::kill(holder, SIGCONT);
  ::waitpid(holder, &status, 0);
  EXPECT_TRUE(DataFileLocked(Data())) << "the holder removed the lock it had lost";
  UnlockDataFile(Data());
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_GE(waited, 450);
  EXPECT_LT(waited, 1500);
  EXPECT_FALSE(fs::exists(gLock));
}

// A process takes its own lock again without waiting it out, and removes
// only the lock it made: one that another program took over meanwhile stays.
TEST_F(DataLockTest, OwnLockIsKnownAndOnlyItIsRemoved) {
  LockDataFile(Data(), true);
  EXPECT_TRUE(DataFileLocked(Data()));
  LockDataFile(Data(), true);
  EXPECT_EQ(gWaits, 0);
  // Another node deletes it as stale and takes the lock (a file of its own,
  // made later: the times differ even where the inode is used again).
  fs::remove(gLock);
  ::usleep(20000);
  std::ofstream(gLock, std::ios::binary) << "";
  EXPECT_FALSE(DataFileLocked(Data()));
  UnlockDataFile(Data());
  EXPECT_TRUE(fs::exists(gLock)) << "another node's lock was removed";
}

// A stale lock that cannot be deleted (an immutable file; or, for a user
// who is not root, a directory that user cannot write) is given up after
// the one attempt: the caller goes on without a lock, and the same file is
// not waited for a second time.
TEST_F(DataLockTest, StaleLockThatCannotBeDeletedIsGivenUpOnce) {
  std::ofstream(gLock, std::ios::binary) << "";
  const bool immutable = std::system(("chattr +i " + gLock + " 2>/dev/null").c_str()) == 0;
  const bool readOnlyDir = !immutable && ::geteuid() != 0 && ::chmod(dir_.c_str(), 0555) == 0;
  if (!immutable && !readOnlyDir) GTEST_SKIP() << "no file here can be made undeletable";
  LockDataFile(Data(), true);
  const int firstWaits = gWaits;
  gWaits = 0;
  LockDataFile(Data(), true);
  const int secondWaits = gWaits;
  UnlockDataFile(Data());
  const bool stayed = fs::exists(gLock);
  if (immutable) (void)std::system(("chattr -i " + gLock).c_str());
  if (readOnlyDir) ::chmod(dir_.c_str(), 0755);
  EXPECT_EQ(firstWaits, 9);
  EXPECT_EQ(secondWaits, 0);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(ReadFile(Data()), "records");
}

}  // namespace

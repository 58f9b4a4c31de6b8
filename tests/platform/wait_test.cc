// The waits with the real clock: a hang-up, terminate or interrupt signal
// ends any wait at once by stopping the program (while the exit handlers
// run, the wait is kept whole), and the wait for a file to go ends the
// moment it goes.
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/file_wait.h"
#include "support/platform_state.h"
#include "support/scratch_dir.h"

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
  pid_t child_ = -1;
};

TEST_F(RealWait, SignalEndsADelayAtOnceThroughTheStop) {
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    ResetSignalsForTests();
    const pid_t self = ::getpid();
    After(50, [&] { ::kill(self, sig); });
    const std::int64_t start = MonotonicMs();
    EXPECT_EQ(support::StopCode([] { Delay(10000); }), 0);
    EXPECT_LT(MonotonicMs() - start, 1000);
    ::waitpid(child_, nullptr, 0);
    child_ = -1;
  }
  // A signal that came before the wait ends it as well.
  ResetSignalsForTests();
  std::raise(SIGTERM);
  EXPECT_EQ(support::StopCode([] { Delay(10000); }), 0);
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

}  // namespace

// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/test_hooks.h"

using namespace doorkit;

namespace {

std::string gTrace;
ExitHandler gSavedA = nullptr;
ExitHandler gSavedB = nullptr;

// Handlers as the door and the module write them: each keeps the one it
// replaced and puts it back when it has run.
void HandlerA() {
  gTrace += "A";
  InstallExitHandler(gSavedA);
}
void HandlerB() {
  gTrace += "B";
  InstallExitHandler(gSavedB);
}
void StoppingHandler() {
  gTrace += "S";
  InstallExitHandler(gSavedB);
  StopProgram(7);  // a stop from inside a handler carries on with the rest
}

class ProgramStopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramStopForTests();
    SetStopThrowsForTests(true);
    gTrace.clear();
  }
  void TearDown() override {
    SetStopThrowsForTests(false);
    ResetProgramStopForTests();
  }
  static void InstallBoth(ExitHandler second) {
    gSavedA = InstalledExitHandler();
    InstallExitHandler(HandlerA);
    gSavedB = InstalledExitHandler();
    InstallExitHandler(second);
  }
};

TEST_F(ProgramStopTest, HandlersRunInReverseOrderOfInstallation) {
  InstallBoth(HandlerB);
  try {
    StopProgram(3);
    FAIL();
  } catch (const ProgramStopped& stop) {
    EXPECT_EQ(stop.exitCode, 3);
  }
  EXPECT_EQ(gTrace, "BA");
  EXPECT_EQ(InstalledExitHandler(), nullptr);
  EXPECT_FALSE(Termination().fault);
}

TEST_F(ProgramStopTest, StopFromInsideAHandlerRunsTheRestOnce) {
  InstallBoth(StoppingHandler);
  try {
    StopProgram(0);
    FAIL();
  } catch (const ProgramStopped& stop) {
    EXPECT_EQ(stop.exitCode, 7);
  }
  EXPECT_EQ(gTrace, "SA");
  EXPECT_EQ(Termination().exitCode, 7);
}

TEST_F(ProgramStopTest, FaultCarriesCodeAndAStableLocation) {
  TerminationState first, second;
  for (TerminationState* out : {&first, &second}) {
    ResetProgramStopForTests();
    try {
      RaiseFault(101);  // the same site both times
    } catch (const ProgramStopped& stop) {
      EXPECT_EQ(stop.exitCode, 101);
    }
    *out = Termination();
  }
  EXPECT_TRUE(first.fault);
  EXPECT_EQ(first.exitCode, 101);
  EXPECT_EQ(first.segment, second.segment);
  EXPECT_EQ(first.offset, second.offset);
  ResetProgramStopForTests();
  EXPECT_THROW(CheckIo(2), ProgramStopped);
  EXPECT_NE(Termination().offset, first.offset);  // another site
  ResetProgramStopForTests();
  CheckIo(0);
  EXPECT_FALSE(Termination().fault);
}

// The real stop: handlers, the final cleanup, and the process's exit status
// as the low eight bits of the code.
TEST(ProgramStopProcess, ExitStatusAndFinalCleanup) {
  struct Case {
    std::int16_t code;
    int status;
  } cases[] = {{0, 0}, {255, 255}, {300, 44}, {-1, 255}};
  for (const Case& c : cases) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      static int out;
      out = pipeFds[1];
      ResetProgramStopForTests();
      InstallExitHandler([] { (void)!::write(out, "h", 1); });
      SetFinalCleanup([] { (void)!::write(out, "f", 1); });
      StopProgram(c.code);
    }
    ::close(pipeFds[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    char buf[8] = {};
    ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
    ::close(pipeFds[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.code;
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "hf");
  }
}

}  // namespace

// SPDX-License-Identifier: MIT
// The inactivity time-out in the key wait, on the test clock: the warning
// with its bell 30 seconds before the end, the end of the visit, a key of
// either side starting the idle time anew, and nothing of it while it is off.
#include <filesystem>
#include <stdexcept>

#include "door_io_fixture.h"
#include "doorkit/door/error_log.h"
#include "doorkit/door/inactivity.h"
#include "doorkit/platform/test_hooks.h"
#include "support/scratch_dir.h"

using namespace doorkit;

namespace {

class InactivityTest : public DoorIoTest {
 protected:
  void SetUp() override {
    DoorIoTest::SetUp();
    OpenRemote();
    gLine = &Line();
    Door.StatusLine = 1;
    gStart = MonotonicMs();
    gFirstBellAt = -1;
    gActAt = -1;
    gAction = nullptr;
    SetStatusLineHook(Watch);
  }

  // Runs once a second in the wait: notes when the first bell rang and does
  // the test's action once its time has come.
  static void Watch() {
    const std::int64_t now = MonotonicMs() - gStart;
    if (now > 4 * 3600 * 1000) throw std::runtime_error("the wait never ended");
    if (gFirstBellAt < 0 && LocalScreen().bells > 0) gFirstBellAt = now;
    if (gAction != nullptr && gActAt >= 0 && now >= gActAt) {
      gActAt = -1;
      gAction();
    }
  }
  // The wait's exit code when it stopped the program, -1 when a key came.
  static int Wait() {
    return StopCode([] { gKey = DoorReadKey(); });
  }
  static std::int64_t Elapsed() { return MonotonicMs() - gStart; }

  static inline std::int64_t gStart = 0, gFirstBellAt = -1, gActAt = -1;
  static inline CallerLine* gLine = nullptr;
  static inline void (*gAction)() = nullptr;
  static inline std::uint8_t gKey = 0;
};

TEST_F(InactivityTest, WarningWithABellThenTheEnd) {
  Door.InactivitySeconds = 60;
  EXPECT_EQ(Wait(), 0);
  EXPECT_EQ(Door.InactivityExpired, 1);
  EXPECT_GE(Elapsed(), 60000);
  EXPECT_LE(Elapsed(), 61100);
  EXPECT_GE(gFirstBellAt, 30000);
  EXPECT_LE(gFirstBellAt, 31100);
  EXPECT_EQ(LocalScreen().bells, 1u);
  std::string sent = Line().ReadAvailable();
  std::size_t warning = sent.find("\a(*** Press a key: you will be returned to the BBS in 30 seconds ***)\r\n");
  std::size_t end = sent.find("(*** No key pressed: inactivity time-out ***)\r\n");
  EXPECT_NE(warning, std::string::npos) << sent;
  EXPECT_NE(end, std::string::npos) << sent;
  EXPECT_LT(warning, end);
}

// A caller whose drop file gives a screen of three rows: the notices are no
// lines of the page, so no "<More>" pause waits for a key inside the key wait
// (which would start the idle time anew and hold the node).
TEST_F(InactivityTest, NoticesNeverPauseForMore) {
  Door.InactivitySeconds = 60;
  Door.MorePrompt = 1;
  Door.ScreenRows = 3;
  EXPECT_EQ(Wait(), 0);
  EXPECT_EQ(Door.InactivityExpired, 1);
  EXPECT_LE(Elapsed(), 61100);
  EXPECT_EQ(Line().ReadAvailable().find("<More>"), std::string::npos);
}

// The caller's key after the warning answers it and nothing else: the wait
// goes on, its idle time counted anew from that key; the next key is the
// answer. A key before the warning is the answer at once, and the next wait
// counts its idle time from its own start.
TEST_F(InactivityTest, TheCallersKeyAfterTheWarningKeepsTheVisitAndAnswersNothing) {
  Door.InactivitySeconds = 60;
  gActAt = 45000;
  gAction = [] {
    Door.InjectedInput = "k";
    gActAt = 70000;  // 25 s after the notice's answer: before a new warning
    gAction = [] { Door.InjectedInput = "m"; };
  };
  EXPECT_EQ(Wait(), -1);
  EXPECT_EQ(gKey, 'm');
  EXPECT_GE(Elapsed(), 70000);
  EXPECT_LE(Elapsed(), 71100);
  EXPECT_EQ(LocalScreen().bells, 1u);  // warned at 30 s only
  EXPECT_EQ(Door.InactivityExpired, 0);

  gActAt = 20000;
  gAction = [] { Door.InjectedInput = "n"; };
  gStart = MonotonicMs();
  EXPECT_EQ(Wait(), -1);
  EXPECT_EQ(gKey, 'n');
  EXPECT_EQ(LocalScreen().bells, 1u);
  gStart = MonotonicMs();
  EXPECT_EQ(Wait(), 0);
  EXPECT_GE(Elapsed(), 60000);
  EXPECT_LE(Elapsed(), 61100);
  EXPECT_EQ(LocalScreen().bells, 2u);
  EXPECT_EQ(Door.InactivityExpired, 1);
}

// A NUL now and then (a keep-alive) is no key press: the caller is warned
// and returned to the BBS all the same; an extended key of the caller's is
// one, and answers the warning as any key does.
TEST_F(InactivityTest, NulsAreNoKeyPressesAnExtendedKeyIs) {
  Door.InactivitySeconds = 60;
  gActAt = 5000;
  gAction = [] {
    gLine->Type(std::string(1, '\0'));
    gActAt = Elapsed() + 5000;
  };
  EXPECT_EQ(Wait(), 0);
  EXPECT_LE(Elapsed(), 61100);
  EXPECT_EQ(Door.InactivityExpired, 1);

  Door.InactivityExpired = 0;
  gStart = MonotonicMs();
  gActAt = 40000;
  gAction = [] {
    gLine->Type("\x1b[A");  // Up, after the warning
    gActAt = 65000;  // past the end that Up put off
    gAction = [] { gLine->Type("z"); };
  };
  EXPECT_EQ(Wait(), -1);
  EXPECT_EQ(gKey, 'z');
  EXPECT_GE(Elapsed(), 65000);
  EXPECT_EQ(Door.InactivityExpired, 0);
}

// What the sysop does counts as activity: the idle time starts anew once a
// sysop key's action is over (here one that takes 100 seconds, as a chat
// may), not when its key came. The line's NUL byte in the same round only
// wakes the wait (the scripted keyboard has no descriptor to poll).
TEST_F(InactivityTest, TheSysopsKeysAndChatCount) {
  Door.InactivitySeconds = 60;
  SetSysopKeyHook([](int, std::uint8_t& key) {
    AdvanceTestClock(100000);
    key = 0;
  });
  gActAt = 50000;
  gAction = [] {
    PushTestKeys(FunctionKey(7));
    Door.InjectedInput = std::string(1, '\0');
  };
  EXPECT_EQ(Wait(), 0);
  EXPECT_GE(Elapsed(), 210000);
  EXPECT_LE(Elapsed(), 211100);
  EXPECT_EQ(LocalScreen().bells, 2u);  // warned again after the sysop's action
}

// Off by default; and never in the key waits of a chat, where the sysop is.
TEST_F(InactivityTest, OffByDefaultAndDuringAChat) {
  EXPECT_EQ(DoorSession{}.InactivitySeconds, 0);
  for (int seconds : {0, 60}) {
    SCOPED_TRACE(seconds);
    Door.InactivitySeconds = static_cast<std::uint16_t>(seconds);
    Door.ChatActive = seconds != 0;
    gStart = MonotonicMs();
    gActAt = 3 * 3600 * 1000;
    gAction = [] { Door.InjectedInput = "z"; };
    EXPECT_EQ(Wait(), -1);
    EXPECT_EQ(gKey, 'z');
    EXPECT_EQ(LocalScreen().bells, 0u);
    EXPECT_EQ(Door.InactivityExpired, 0);
  }
}

// The end is orderly (exit code 0), yet ERROR.LOG gets the exit-reason
// record of its own kind.
TEST_F(InactivityTest, RecordedInTheErrorLog) {
  support::ScratchDir dir{"zz_inactivity"};
  support::WorkingDir cwd{dir.path()};
  Door.InactivityExpired = 1;
  WriteErrorLog();
  EXPECT_EQ(Termination().exitCode, 0);
  const std::string log = support::ReadFile("ERROR.LOG");
  EXPECT_NE(log.find("Program Termination\r\nUser Inactivity Timeout\r\n"), std::string::npos) << log;
  Door.InactivityExpired = 0;
  std::filesystem::remove("ERROR.LOG");
  WriteErrorLog();
  EXPECT_FALSE(std::filesystem::exists("ERROR.LOG"));
}

}  // namespace

// SPDX-License-Identifier: MIT
// Keys from the caller and the sysop: the special keys of DoorReadKey, the
// rounds of the wait, function keys, signals and a lost carrier.
#include "doorkit/door/input.h"

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "door_io_fixture.h"
#include "doorkit/door/output.h"
#include "doorkit/platform/terminal_view.h"
#include "doorkit/platform/test_hooks.h"
#include "support/pty_child.h"

using namespace doorkit;

namespace {

class InputTest : public DoorIoTest {
 protected:
  void TearDown() override {
    gFunctionKeys.clear();
    gStatusCalls.clear();
    gStatusSeconds.clear();
    DoorIoTest::TearDown();
  }
  static std::vector<int> gFunctionKeys;
  // The test clock's time at each status-line call.
  static std::vector<std::int64_t> gStatusCalls;
  static std::vector<int> gStatusSeconds;
  // The caller's end of the line, for a status-line hook that types.
  static CallerLine* gTyping;
  static void RecordFunctionKey(int functionKey, std::uint8_t& key) {
    gFunctionKeys.push_back(functionKey);
    key = functionKey == 2 ? 3 : 0;  // F2 as after a chat
  }
};
std::vector<int> InputTest::gFunctionKeys;
std::vector<std::int64_t> InputTest::gStatusCalls;
std::vector<int> InputTest::gStatusSeconds;
CallerLine* InputTest::gTyping = nullptr;

TEST_F(InputTest, SpecialKeys) {
  // Ctrl-A is swallowed and the wait goes on.
  PushTestKeys("\x01x");
  EXPECT_EQ(DoorReadKey(), 'x');
  // Ctrl-N replays: three keys without waiting (no key is left to read).
  Door.ReplayText = "abc";
  PushTestKeys("\x0e");
  EXPECT_EQ(DoorReadKey(), 'a');
  EXPECT_EQ(DoorReadKey(), 'b');
  EXPECT_EQ(DoorReadKey(), 'c');
  EXPECT_FALSE(KeyPressed());
  // With nothing to replay Ctrl-N is ignored.
  Door.ReplayText = "";
  PushTestKeys("\x0ez");
  EXPECT_EQ(DoorReadKey(), 'z');
  // Pending keys first, then the stuffed key, then the keyboard.
  Door.PendingKeys = "p";
  Door.StuffedKey = 's';
  PushTestKeys("k");
  EXPECT_EQ(DoorReadKey(), 'p');
  EXPECT_EQ(DoorReadKey(), 's');
  EXPECT_EQ(DoorReadKey(), 'k');
  EXPECT_FALSE(Door.KeyFromRemote);
}

// Function keys 1-10 go to the sysop-key hook and are consumed; other
// extended keys are dropped without it; F2 (a chat) ends the wait with 3.
TEST_F(InputTest, ExtendedKeys) {
  SetSysopKeyHook(RecordFunctionKey);
  std::string keys;
  for (int n = 1; n <= 10; ++n)
    if (n != 2) keys += FunctionKey(n);
  keys += std::string(1, '\0') + "H";  // cursor up: not a function key
  keys += std::string(1, '\0') + static_cast<char>(133);  // F11
  keys += "y";
  PushTestKeys(keys);
  EXPECT_EQ(DoorReadKey(), 'y');
  EXPECT_EQ(gFunctionKeys, (std::vector<int>{1, 3, 4, 5, 6, 7, 8, 9, 10}));
  PushTestKeys(FunctionKey(2));
  EXPECT_EQ(DoorReadKey(), 3);
  // Without a hook a function key is dropped all the same.
  SetSysopKeyHook(nullptr);
  PushTestKeys(FunctionKey(1) + "q");
  EXPECT_EQ(DoorReadKey(), 'q');
}

TEST_F(InputTest, LocalKeyOverTheCallersByteInTheSameRound) {
  OpenRemote();
  Line().Type("r");
  PushTestKeys("L");
  EXPECT_EQ(DoorReadKey(), 'L');
  EXPECT_EQ(Door.KeyFromRemote, 1);  // the round found the caller's byte too
  Line().Type("s");
  EXPECT_EQ(DoorReadKey(), 's');  // the r was taken and replaced
  EXPECT_EQ(Door.KeyFromRemote, 1);
}

TEST_F(InputTest, FunctionKeyDropsTheCallersByte) {
  SetSysopKeyHook(RecordFunctionKey);
  OpenRemote();
  Line().Type("ry");
  PushTestKeys(FunctionKey(7));
  EXPECT_EQ(DoorReadKey(), 'y');
  EXPECT_EQ(gFunctionKeys, std::vector<int>{7});
}

// Injected input comes before the line in a remote session and is ignored
// in a local one.
TEST_F(InputTest, InjectedInput) {
  OpenRemote();
  Line().Type("l");
  Door.InjectedInput = "ij";
  EXPECT_EQ(DoorReadKey(), 'i');
  EXPECT_EQ(DoorReadKey(), 'j');
  EXPECT_EQ(DoorReadKey(), 'l');
  Door.LocalMode = 1;
  Door.InjectedInput = "i";
  PushTestKeys("k");
  EXPECT_EQ(DoorReadKey(), 'k');
  EXPECT_EQ(Door.InjectedInput, "i");
}

// The status line is looked at in the first round and then every 1001
// rounds; an idle wait sleeps in the slices until the clock's next whole
// second, so the status line sees every second once.
TEST_F(InputTest, StatusLineEverySecond) {
  OpenRemote();
  Door.StatusLine = 1;
  UseTestClock({12, 0, 0, 40});
  SetStatusLineHook([] {
    gStatusCalls.push_back(MonotonicMs());
    TimeOfDay t = GetTimeOfDay();
    gStatusSeconds.push_back(t.minute * 60 + t.second);
    if (gStatusCalls.size() == 5) Door.InjectedInput = "k";
  });
  std::int64_t start = MonotonicMs();
  EXPECT_EQ(DoorReadKey(), 'k');
  ASSERT_EQ(gStatusCalls.size(), 5u);
  EXPECT_EQ(gStatusCalls[0], start);
  EXPECT_EQ(gStatusSeconds, (std::vector<int>{0, 1, 2, 3, 4}));
  for (std::size_t i = 1; i < gStatusCalls.size(); ++i) {
    EXPECT_LE(gStatusCalls[i] - gStatusCalls[i - 1], 1015);
    EXPECT_GE(gStatusCalls[i] - gStatusCalls[i - 1], 600);
  }

  // With the status line off it is never looked at; the wait still sleeps
  // a second at a time.
  Door.StatusLine = 0;
  gStatusCalls.clear();
  Line().Type("m");
  EXPECT_EQ(DoorReadKey(), 'm');
  EXPECT_TRUE(gStatusCalls.empty());
}

// The rhythm of the wait, counted in its rounds: an idle wait looks at the
// line again in its time slice, every 100th round, so a key that comes
// while it is idle is read in the round after the next slice; the status
// line is looked at in the first round and then every 1001 rounds.
TEST_F(InputTest, TimeSliceEveryHundredthIdleRound) {
  OpenRemote();
  Door.StatusLine = 1;
  gTyping = &Line();
  // The status line, looked at in the first round, has the caller type.
  SetStatusLineHook([] {
    gStatusCalls.push_back(MonotonicMs());
    if (gStatusCalls.size() == 1) gTyping->Type("k");
  });
  EXPECT_EQ(DoorReadKey(), 'k');
  EXPECT_EQ(gStatusCalls.size(), 1u);
  EXPECT_EQ(Door.WaitCounter, 101);  // the slice in round 100, the key in 101
}

TEST_F(InputTest, StatusLineEvery1001Rounds) {
  Door.StatusLine = 1;
  SetStatusLineHook([] { gStatusCalls.push_back(MonotonicMs()); });
  // Each sysop's extended key that is no function key (NUL, scan 0) is
  // dropped: one round that takes a key and gives none.
  const struct {
    int dropped;
    std::size_t statusCalls;
  } cases[] = {{1000, 1}, {1001, 2}, {2002, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dropped);
    gStatusCalls.clear();
    PushTestKeys(std::string(2 * static_cast<std::size_t>(c.dropped), '\0') + "k");
    EXPECT_EQ(DoorReadKey(), 'k');  // in round dropped + 1
    EXPECT_EQ(gStatusCalls.size(), c.statusCalls);
  }
}

// A burst of NULs (no keys) ahead of a key: every byte is taken, none is
// left behind in a buffer while the wait sleeps.
TEST_F(InputTest, NulBurstThenAKey) {
  OpenRemote();
  Door.StatusLine = 1;
  SetStatusLineHook([] {
    gStatusCalls.push_back(MonotonicMs());
    if (gStatusCalls.size() > 60) throw std::runtime_error("the key was never seen");
  });
  Line().Type(std::string(3000, '\0') + "k");
  EXPECT_EQ(DoorReadKey(), 'k');
}

// The caller's keys as the rounds of a wait take them, each piece of bytes
// typed after the time before it: the rounds look at the line at that
// moment, as the wait's deadlines have them do, so what was unfinished has
// ended when its pause ran out. "\0" and the scan code for an extended key.
std::string CallerKeysOf(CallerLine& line, const std::vector<std::pair<int, std::string>>& pieces) {
  std::string out;
  auto take = [&] {
    for (std::uint8_t key = 0, scan = 0; ReadRemoteKey(key, scan);) {
      if (scan != 0) out += '\0';
      out += static_cast<char>(scan != 0 ? scan : key);
    }
  };
  for (const auto& [afterMs, bytes] : pieces) {
    AdvanceTestClock(afterMs);
    take();
    line.Type(bytes);
    take();
  }
  AdvanceTestClock(1000);
  take();
  return out;
}

// A key, or a terminal's answer, in pieces as a slow or busy line delivers
// them: a sequence begun waits for its end up to half a second, ESC alone is
// the Esc key after 50 ms (or 8 characters' time at the line's speed).
TEST_F(InputTest, CallersKeysInPieces) {
  OpenRemote();
  const std::string up = std::string(1, '\0') + "H";
  struct Case {
    const char* name;
    std::int32_t bps;
    std::vector<std::pair<int, std::string>> pieces;
    std::string keys;
  } cases[] = {
      {"a position answer 10 ms apart", 0, {{0, "\x1b[2"}, {10, "4;1R"}, {10, "Y"}}, "Y"},
      {"80 ms apart", 0, {{0, "\x1b[2"}, {80, "4;1R"}, {80, "Y"}}, "Y"},
      {"400 ms apart", 0, {{0, "\x1b[2"}, {400, "4"}, {400, ";1R"}, {0, "Y"}}, "Y"},
      {"600 ms apart: the begun answer is dropped, the rest is keys", 0, {{0, "\x1b[2"}, {600, "4;1R"}}, "4;1R"},
      {"device attributes 80 ms apart", 0, {{0, "\x1b[?1;"}, {80, "0c"}, {0, "k"}}, "k"},
      {"Up in two pieces", 0, {{0, "\x1b["}, {80, "A"}}, up},
      {"ESC, then a key before its pause", 0, {{0, "\x1b"}, {30, "x"}}, "\x1bx"},
      {"ESC, then Up's rest after its pause", 0, {{0, "\x1b"}, {60, "[A"}}, "\x1b[A"},
      {"at 1200 bps ESC waits 8 characters' time", 1200, {{0, "\x1b"}, {60, "[A"}}, up},
      {"at 2400 bps 50 ms", 2400, {{0, "\x1b"}, {60, "[A"}}, "\x1b[A"},
      {"the caller's F7 and F10 are keys of the caller's", 0, {{0, "\x1b[18~\x1b[21~"}}, std::string(1, '\0') + "A" + std::string(1, '\0') + "D"},
  };
  for (const Case& c : cases) {
    Door.CallerBaud = c.bps;
    EXPECT_EQ(CallerKeysOf(Line(), c.pieces), c.keys) << c.name;
  }
}

// The caller's function keys are never the sysop's: they reach no sysop
// key, and answer nothing unless the door's own hook takes them.
TEST_F(InputTest, CallersFunctionKeysAreNoSysopKeys) {
  SetSysopKeyHook(RecordFunctionKey);
  OpenRemote();
  Door.SysopTimeAdjust = 0;
  Line().Type("\x1b[18~\x1b[21~\x1b[Ak");
  EXPECT_EQ(DoorReadKey(), 'k');
  EXPECT_TRUE(gFunctionKeys.empty());
  static std::vector<int> scans;
  SetRemoteExtendedKeyHook([](std::uint8_t scan, std::uint8_t& key) {
    scans.push_back(scan);
    if (scan == 72) key = 'U';  // a door that takes Up as a key
  });
  Line().Type("\x1b[21~\x1bOA");
  EXPECT_EQ(DoorReadKey(), 'U');
  EXPECT_EQ(scans, (std::vector<int>{68, 72}));
  EXPECT_TRUE(gFunctionKeys.empty());
}

// A caller who reads nothing while the door writes: the write waits for the
// line, and meanwhile the sysop's keys, the status line's time limit and the
// signals act as in the key wait. The notice each writes is queued behind
// what waits, and reaches the caller once the line takes it again.
TEST_F(InputTest, TheSysopStaysInChargeOfAStalledLine) {
  struct Case {
    const char* name;
    void (*during)();  // what happens before the write stalls
    std::uint8_t DoorSession::*flag;
    const char* notice;
  };
  const Case cases[] = {
      {"F10", [] { PushTestKeys(FunctionKey(10)); }, &DoorSession::SysopEjected,
       "The SYSOP has terminated the game and is returning you to the BBS!"},
      {"the time limit", [] { Door.SysopTimeAdjust = -60; }, &DoorSession::TimeExpired, "(*** Time limit exceeded ***)"},
      {"a terminate signal", [] { std::raise(SIGTERM); }, nullptr, nullptr},
  };
  InstallSignalHandlers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenRemote();
    UseStatusLine(60);
    Door.TimeoutText = "**** TIMEOUT ****";
    c.during();
    const std::string text(250, 'x');  // 64 KiB in all: far more than the line holds
    EXPECT_EQ(StopCode([&] {
                for (int i = 0; i < 256; ++i) DoorWrite(text);
              }),
              0);
    if (c.flag != nullptr) {
      EXPECT_EQ(Door.*(c.flag), 1);
    }
    // The caller reads at last: the text that waited, then the notice.
    std::string got, more;
    do {
      RunBeforeWaitHooks();
      more = Line().ReadAvailable();
      got += more;
    } while (!more.empty());
    if (c.notice != nullptr) {
      EXPECT_NE(got.find(c.notice), std::string::npos);
      EXPECT_GT(got.find(c.notice), got.find("xxxx"));
    }
    ResetSignalsForTests();
    TearDown();
    SetUp();
  }
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) std::signal(sig, SIG_DFL);
}

TEST_F(InputTest, CallerHangsUpDuringTheWait) {
  OpenRemote();
  Line().HangUp();
  EXPECT_EQ(StopCode(DoorReadKey), 0);
  EXPECT_EQ(Door.CarrierDropped, 1);
  EXPECT_EQ(Row(2), "Carrier Dropped, returning to BBS.");
  EXPECT_EQ(ConsoleWhereY(), 3);
}

TEST_F(InputTest, CarrierCheckedBeforeEverySend) {
  OpenRemote();
  DoorWrite("a");
  EXPECT_EQ(Line().Read(1), "a");
  Line().HangUp();
  ::usleep(20000);  // the transport looks at the carrier at most every few ms
  EXPECT_EQ(StopCode([] { DoorWrite("b"); }), 0);
  EXPECT_EQ(Door.CarrierDropped, 1);
  EXPECT_EQ(Row(2), "Carrier Dropped, returning to BBS.");
  EXPECT_EQ(Row(1), "a");  // nothing more was shown
}

// A hang-up signal in a remote session is a lost carrier; in a local one,
// like a request to end, an orderly stop.
TEST_F(InputTest, Signals) {
  struct Case {
    const char* name;
    int signal;
    bool remote;
    std::uint8_t carrierDropped;
  };
  InstallSignalHandlers();
  for (const Case& c : {Case{"hang-up, remote", SIGHUP, true, 1}, Case{"hang-up, local", SIGHUP, false, 0},
                        Case{"terminate, remote", SIGTERM, true, 0}, Case{"interrupt, local", SIGINT, false, 0}}) {
    SCOPED_TRACE(c.name);
    if (c.remote) OpenRemote();
    PushTestKeys("k");
    std::raise(c.signal);
    EXPECT_EQ(StopCode(DoorReadKey), 0);
    EXPECT_EQ(Door.CarrierDropped, c.carrierDropped);
    ResetSignalsForTests();
    TearDown();
    SetUp();
  }
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) std::signal(sig, SIG_DFL);
}

// Runs body in a child whose controlling terminal is a fresh pseudo-terminal,
// so that the local keyboard is a real terminal (the view started there);
// body gets the terminal's far end to type at and returns its report. The
// child's exit code (3: no keyboard; 1014: a wait never ended) and the report.
struct ChildReport {
  int exit = -1;
  std::string report;
};
template <typename Body>
ChildReport WithSysopsTerminal(Body body) {
  ChildReport out;
  support::PtyChild child;
  const int farEnd = ::dup(child.master);
  int results[2];
  if (farEnd < 0 || ::pipe(results) != 0) return out;
  if (!child.Start([&](int) {
        ::alarm(30);  // a wait that never ends fails the test instead of holding it up
        ::close(results[0]);
        AllowTerminalViewForTests();
        if (KeyboardFd() < 0) ::_exit(3);
        const std::string report = body(farEnd);
        (void)!::write(results[1], report.data(), report.size());
        ::_exit(0);
      }))
    return out;
  ::close(farEnd);
  ::close(results[1]);
  std::string drawn;
  child.ReadUntil(drawn, "\x01");  // the view's drawing, read until the child ends
  out.exit = child.Wait();
  char buf[512];
  for (ssize_t n; (n = ::read(results[0], buf, sizeof buf)) > 0;) out.report.append(buf, static_cast<std::size_t>(n));
  ::close(results[0]);
  return out;
}

// The far end of the sysop's terminal, for the hook that types at it, and
// whether it types a key now rather than what holds none.
int gTerminalFarEnd = -1;
bool gTypeAKey = false;

// The sysop's terminal stays readable and never gives a key: before every
// poll it has sent a focus report again, which holds no key. The wait must
// not go round without end: on the test clock it still sleeps a second at a
// time, the status line sees each second once, and a key typed there at last
// is read. The wait runs in a child whose controlling terminal is a
// pseudo-terminal, so that the local keyboard is a real terminal.
TEST_F(InputTest, KeyboardReadableWithoutKeysDoesNotSpin) {
  const ChildReport child = WithSysopsTerminal([](int farEnd) {
    gTerminalFarEnd = farEnd;
    AddBeforeWaitHook(
        [] {
          const std::string sent = gTypeAKey ? "k" : "\x1b[I";
          (void)!::write(gTerminalFarEnd, sent.data(), sent.size());
        },
        BeforeWaitStage::HandOutput);
    Door.StatusLine = 1;
    SetStatusLineHook([] {
      gStatusCalls.push_back(MonotonicMs());
      if (gStatusCalls.size() == 6) gTypeAKey = true;
    });
    int key = -1;
    const int stop = StopCode([&] { key = DoorReadKey(); });
    std::string report = std::to_string(key) + " " + std::to_string(stop);
    for (std::int64_t at : gStatusCalls) report += " " + std::to_string(at);
    return report;
  });
  EXPECT_EQ(child.exit, 0) << "3: no keyboard; 1014: the wait never ended";
  const std::string& report = child.report;
  std::istringstream in(report);
  int key = 0, stop = 0;
  ASSERT_TRUE(in >> key >> stop) << report;
  EXPECT_EQ(key, 'k');
  EXPECT_EQ(stop, -1);
  std::vector<std::int64_t> calls;
  for (std::int64_t at; in >> at;) calls.push_back(at);
  ASSERT_EQ(calls.size(), 6u) << report;
  for (std::size_t i = 1; i < calls.size(); ++i) {
    EXPECT_LE(calls[i] - calls[i - 1], 1015) << report;
    EXPECT_GE(calls[i] - calls[i - 1], 600) << report;
  }
}

// The sysop's Esc: nothing after it for 50 ms, and it is the Esc key, in
// the key wait as in a local dialogue's read; Esc and then F10 are Esc and
// F10, not Alt with F10. Each key is typed in the child at the terminal's far
// end before the wait, so on the test clock the times are exact.
TEST_F(InputTest, SysopsLoneEscIsTheEscKeyFiftyMsAfterIt) {
  const ChildReport child = WithSysopsTerminal([](int farEnd) {
    SetSysopKeyHook(RecordFunctionKey);
    auto type = [&](const char* bytes) {
      (void)!::write(farEnd, bytes, std::strlen(bytes));
      ::usleep(50000);  // the terminal has delivered them
    };
    std::string report;
    auto note = [&](int key, std::int64_t since) {
      report += std::to_string(key) + " " + std::to_string(MonotonicMs() - since) + " ";
    };
    type("\x1b");
    std::int64_t start = MonotonicMs();
    note(DoorReadKey(), start);
    type("\x1b[21~k");
    start = MonotonicMs();
    note(DoorReadKey(), start);
    report += std::to_string(gFunctionKeys.size() == 1 ? gFunctionKeys[0] : -1) + " ";
    type("\x1b");
    start = MonotonicMs();
    note(ReadKey(), start);
    return report;
  });
  EXPECT_EQ(child.exit, 0) << "3: no keyboard; 1014: a wait never ended";
  // Esc 50 ms after it came; F10 acted at once, then k; Esc in a local read.
  EXPECT_EQ(child.report, "27 50 107 0 10 27 50 ");
}

TEST_F(InputTest, LocalSessionWithoutAKeyboardEnds) {
  EXPECT_EQ(StopCode(DoorReadKey), 100);
}

}  // namespace

// The sysop's terminal goes away during a local session or a local dialogue
// such as setup's (the window closed, the ssh connection dropped): an
// orderly end, as the hang-up signal that may follow says, not a fault for a
// missing keyboard. The signal is held back in the child, so that only the
// terminal's reads can tell.
TEST_F(InputTest, SysopTerminalGoneIsAHangUp) {
  for (void (*read)() : {+[] { (void)DoorReadKey(); }, +[] { (void)ReadKey(); }}) {
    support::PtyChild child;
    ASSERT_TRUE(child.Start([read](int) {
      ::alarm(30);
      sigset_t hup;
      sigemptyset(&hup);
      sigaddset(&hup, SIGHUP);
      sigprocmask(SIG_BLOCK, &hup, nullptr);
      Door.LocalMode = 1;
      AllowTerminalViewForTests();
      if (KeyboardFd() < 0) ::_exit(3);
      ConsoleWrite("waiting");
      ::_exit(StopCode(read));
    }));
    std::string drawn;
    ASSERT_TRUE(child.ReadUntil(drawn, "waiting"));
    child.pty.CloseMaster();
    EXPECT_EQ(child.Wait(), 0) << "3: no keyboard; 100: taken for a missing keyboard";
  }
  ResetSignalsForTests();
}

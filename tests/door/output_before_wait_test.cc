// SPDX-License-Identifier: MIT
// What the door writes to the caller is held back only until the door waits:
// at the start of every wait (a delay, a time slice, the key wait, the
// "<More>" pause, the RIP query's wait, the program's end) the caller already
// has every byte written before it.
#include <functional>

#include "door/door_io_fixture.h"
#include "doorkit/door/environment.h"
#include "doorkit/door/output.h"
#include "doorkit/platform/before_wait.h"

using namespace doorkit;

namespace {

// The caller's end as the first wait after a write finds it.
struct WaitWatch {
  int master = -1;
  std::string expected;  // what the caller must have by the wait
  char key = 0;          // typed once it has (0: none)
  bool looked = false;   // a wait has begun since the write
  bool found = false;
  std::string received;
};
WaitWatch gWatch;

// Runs after the line's own before-wait hook: the far end must receive what
// was written without anything else handing it on.
void LookAtTheCallersEnd() {
  WaitWatch& w = gWatch;
  if (w.looked) return;
  w.looked = true;
  for (int tries = 0; tries < 100 && w.received.find(w.expected) == std::string::npos; ++tries) {
    pollfd p{w.master, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::read(w.master, buf, sizeof buf);
    if (n > 0) w.received.append(buf, static_cast<std::size_t>(n));
  }
  w.found = w.received.find(w.expected) != std::string::npos;
  if (w.found && w.key != 0) {
    EXPECT_EQ(::write(w.master, &w.key, 1), 1);
  }
}

class OutputBeforeWaitTest : public DoorIoTest {
 protected:
  void TearDown() override {
    RemoveBeforeWaitHook(LookAtTheCallersEnd);
    DoorIoTest::TearDown();
  }
};

TEST_F(OutputBeforeWaitTest, CallerHasEveryByteWhenAWaitBegins) {
  struct Case {
    const char* name;
    const char* expected;
    char key;
    std::function<void()> writeAndWait;
  };
  const Case cases[] = {
      {"a delay", "before a delay", 0, [] {
         DoorWrite("before a delay");
         Delay(100);
       }},
      {"a time slice", "before a slice", 0, [] {
         DoorWrite("before a slice");
         GiveTimeSlice();
       }},
      {"the key wait", "Your choice: ", 'k', [] {
         DoorWrite("Your choice: ");
         EXPECT_EQ(DoorReadKey(), 'k');
       }},
      {"the <More> pause", "line\r\n<More>", ' ', [] {
         Door.MorePrompt = 1;
         for (int i = 0; i < 23; ++i) DoorWriteLine("line");
       }},
      {"the RIP query's wait", "\x1b[0;30m\r\n\x1b[!\x1b[6n", 0, [] { EXPECT_FALSE(DetectRip()); }},
      {"the program's end", "last words", 0, [] {
         DoorWrite("last words");
         EXPECT_EQ(StopCode([] { StopProgram(0); }), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    OpenRemote();
    gWatch = WaitWatch{};
    gWatch.master = Line().Master();
    gWatch.expected = c.expected;
    gWatch.key = c.key;
    AddBeforeWaitHook(LookAtTheCallersEnd, BeforeWaitStage::Draw);
    c.writeAndWait();
    EXPECT_TRUE(gWatch.looked);
    EXPECT_TRUE(gWatch.found) << gWatch.received;
  }
}

}  // namespace

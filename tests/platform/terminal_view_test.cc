// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "doorkit/platform/before_wait.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/controlling_terminal.h"
#include "doorkit/platform/keyboard.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/terminal_view.h"
#include "doorkit/platform/test_hooks.h"
#include "support/pty_child.h"
#include "support/pty_pair.h"

using namespace doorkit;

namespace {

// The terminal whose write() calls the test counts, and the count.
int gCountedFd = -1;
long gCountedWrites = 0;

}  // namespace

// The fake of the terminal's side that counts: every write() of the test
// program comes here and goes on to the kernel as it is; those to the
// counted terminal are counted.
extern "C" ssize_t write(int fd, const void* data, size_t size) {
  if (fd == gCountedFd) ++gCountedWrites;
  return ::syscall(SYS_write, fd, data, size);
}

namespace {

using support::PtyChild;

TEST(TerminalView, ControllingTerminalIsRecognised) {
  EXPECT_FALSE(IsControllingTerminal(-1));
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_FALSE(IsControllingTerminal(fds[0]));
  ::close(fds[0]);
  ::close(fds[1]);
  // A terminal that is not this process's own.
  {
    support::PtyPair other;
    ASSERT_TRUE(other.Open());
    EXPECT_FALSE(IsControllingTerminal(other.slave));
  }
  // The same terminal as the child's /dev/tty.
  PtyChild child;
  ASSERT_TRUE(child.Start([](int tty) { ::_exit(IsControllingTerminal(tty) ? 0 : 1); }));
  EXPECT_EQ(child.Wait(), 0);
}

// The whole way of the view on a real terminal: it starts at the flush, draws
// the PC characters as Unicode with colours, turns the terminal's keys into
// PC keys, stops with 255 on Ctrl-C, restores the terminal and leaves the
// screen's text behind.
TEST(TerminalView, DrawsReadsKeysAndRestores) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  PtyChild child;
  ASSERT_TRUE(child.Start([&](int tty) {
    ::close(ready[0]);
    ResetProgramStopForTests();
    AllowTerminalViewForTests();
    ConsoleWrite("\xDA\xC4\xBF ");
    ConsoleSetForeground(12);
    ConsoleWrite("red");
    ConsoleSetForeground(7);
    RunBeforeWaitHooks();
    if (!TerminalViewActive() || KeyboardFd() < 0) ::_exit(3);
    termios t{};
    ::tcgetattr(tty, &t);
    (void)!::write(ready[1], (t.c_lflag & ECHO) ? "e" : "r", 1);  // raw: no echo
    std::string keys;
    for (std::uint8_t key = 0; key != 13;) {
      key = ReadKey();
      keys += " " + std::to_string(key);
    }
    ConsoleWriteLine();
    ConsoleWrite("keys" + keys);
    ConsoleWriteLine();
    RunBeforeWaitHooks();
    ReadKey();  // Ctrl-C: stops the program
    ::_exit(4);
  }));
  ::close(ready[1]);
  char mode = 0;
  ASSERT_EQ(::read(ready[0], &mode, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(mode, 'r');
  std::string out;
  EXPECT_TRUE(child.ReadUntil(out, "red"));
  EXPECT_NE(out.find("\u250C\u2500\u2510"), std::string::npos);
  EXPECT_NE(out.find("\x1b[91m"), std::string::npos) << "light red as a bright colour";
  // F1, Up, an é typed in UTF-8 and Enter; then Ctrl-C.
  const std::string typed = "\x1bOP\x1bOA\xC3\xA9\r";
  ASSERT_EQ(::write(child.master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  EXPECT_TRUE(child.ReadUntil(out, "keys 0 59 0 72 130 13"));
  ASSERT_EQ(::write(child.master, "\x03", 1), 1);
  EXPECT_TRUE(child.ReadUntil(out, "\r\n^C"));
  child.ReadUntil(out, "\x01");  // everything up to the child's end
  std::size_t end = out.rfind("\x1b[?1049l");  // back to the normal screen
  ASSERT_NE(end, std::string::npos);
  EXPECT_NE(out.find("\u250C\u2500\u2510 red\r\n", end), std::string::npos) << ::testing::PrintToString(out.substr(end));
  termios modes{};
  EXPECT_EQ(child.Wait(&modes), 255);
  EXPECT_TRUE(modes.c_lflag & ECHO);
  EXPECT_TRUE(modes.c_lflag & ICANON);
}

// What a drawing sends leaves in one write(), however much it holds (here
// far more than any buffer of a terminal library); a screen that has not
// changed since sends nothing.
TEST(TerminalView, EveryDrawingIsOneWrite) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  PtyChild child;
  ASSERT_TRUE(child.Start([&](int) {
    ::close(report[0]);
    AllowTerminalViewForTests();
    ConsoleWrite("start");
    RunBeforeWaitHooks();
    if (!TerminalViewActive()) ::_exit(3);
    gCountedFd = TerminalViewFd();
    struct Case {
      const char* name;
      void (*change)();
    } cases[] = {
        {"every cell in colours of its own",
         [] {
           ConsoleGotoXY(1, 1);
           for (int i = 0; i < 24 * 80 - 1; ++i) {
             ConsoleSetForeground(i % 16);
             ConsoleSetBackground(i / 16 % 8);
             ConsoleWriteChar(static_cast<char>('A' + i % 26));
           }
         }},
        {"the clock's one cell", [] { ConsoleWrite("9"); }},
        {"nothing", [] {}},
        {"a bell", [] { ConsoleWriteChar('\a'); }},
    };
    std::string counts;
    for (const Case& c : cases) {
      const long before = gCountedWrites;
      c.change();
      RunBeforeWaitHooks();
      counts += std::string(c.name) + ": " + std::to_string(gCountedWrites - before) + "\n";
    }
    (void)!::write(report[1], counts.data(), counts.size());
    ::close(report[1]);
    ConsoleWrite("done");
    RunBeforeWaitHooks();
    ::_exit(0);
  }));
  ::close(report[1]);
  std::string out;
  EXPECT_TRUE(child.ReadUntil(out, "done"));
  std::string counts;
  char buf[512];
  for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;) counts.append(buf, static_cast<std::size_t>(n));
  ::close(report[0]);
  EXPECT_EQ(counts,
            "every cell in colours of its own: 1\n"
            "the clock's one cell: 1\n"
            "nothing: 0\n"
            "a bell: 1\n");
  EXPECT_EQ(child.Wait(), 0);
}

// A stop signal gives the sysop the terminal back as it was (where the
// system then stops the program: not here, where the program leads its own
// session as under a board), and the view takes it up again, drawn whole;
// the keys go on.
TEST(TerminalView, StopSignalRestoresTheTerminalAndTheViewComesBack) {
  PtyChild child;
  ASSERT_TRUE(child.Start([](int) {
    AllowTerminalViewForTests();
    ConsoleWrite("the shop");
    RunBeforeWaitHooks();
    if (!TerminalViewActive()) ::_exit(3);
    ::_exit(ReadKey() == 'x' ? 0 : 4);
  }));
  std::string out;
  ASSERT_TRUE(child.ReadUntil(out, "the shop"));
  out.clear();
  ASSERT_EQ(::kill(child.pid, SIGTSTP), 0);
  ASSERT_TRUE(child.ReadUntil(out, "the shop"));
  const std::size_t left = out.find("\x1b[?1049l");
  ASSERT_NE(left, std::string::npos) << ::testing::PrintToString(out);
  EXPECT_NE(out.find("\x1b[?1049h", left), std::string::npos) << ::testing::PrintToString(out);
  ASSERT_EQ(::write(child.master, "x", 1), 1);
  EXPECT_EQ(child.Wait(), 0);
}

TEST(TerminalView, FatalSignalRestoresTheTerminal) {
  PtyChild child;
  ASSERT_TRUE(child.Start([](int) {
    AllowTerminalViewForTests();
    ConsoleWrite("about to fail");
    RunBeforeWaitHooks();
    if (!TerminalViewActive()) ::_exit(3);
    std::abort();
  }));
  std::string out;
  child.ReadUntil(out, "\x01");
  termios modes{};
  EXPECT_EQ(child.Wait(&modes), 1000 + SIGABRT);
  EXPECT_NE(out.find("about to fail"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos);
  EXPECT_TRUE(modes.c_lflag & ECHO);
  EXPECT_TRUE(modes.c_lflag & ICANON);
}

// The first row or column a small terminal shows: the one before while the
// cursor stays in sight, else the nearest that brings the cursor back into
// sight, never past the last whole view.
TEST(ScrollOrigin, KeepsTheCursorInSightAndMovesNoMoreThanNeeded) {
  struct Case {
    const char* name;
    int previous, cursor, shown, total, origin;
  } cases[] = {
      {"the whole screen fits", 7, 80, 80, 80, 1},
      {"a terminal wider than the screen", 7, 80, 120, 80, 1},
      {"no room at all", 7, 40, 0, 80, 1},
      {"in sight: kept", 1, 60, 60, 80, 1},
      {"in sight, scrolled: kept", 11, 11, 60, 80, 11},
      {"one past the right edge", 1, 61, 60, 80, 2},
      {"far right", 1, 80, 60, 80, 21},
      {"left of the view", 21, 5, 60, 80, 5},
      {"one left of the view", 21, 20, 60, 80, 20},
      {"a previous origin past the last view", 50, 30, 60, 80, 21},
      {"a previous origin before the first", -3, 30, 60, 80, 1},
      {"a cursor before the screen keeps the origin", 10, 0, 60, 80, 10},
      {"a cursor past the screen keeps the origin", 10, 81, 60, 80, 10},
      {"an out-of-range cursor, a clamped origin", 50, 0, 60, 80, 21},
      {"one column shown", 1, 80, 1, 80, 80},
      {"24 rows less the status line: the last", 1, 24, 23, 24, 2},
      {"24 rows less the status line: back to the top", 2, 1, 23, 24, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScrollOrigin(c.previous, c.cursor, c.shown, c.total), c.origin) << c.name;
  }
}

}  // namespace

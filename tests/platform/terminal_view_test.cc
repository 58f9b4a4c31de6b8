#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/controlling_terminal.h"
#include "platform/keyboard.h"
#include "platform/program_stop.h"
#include "platform/terminal_view.h"
#include "platform/before_wait.h"
#include "support/pty_pair.h"

namespace {

// A child process in a session of its own whose controlling terminal is the
// slave side of a fresh pseudo-terminal of 80 by 25.
struct PtyChild {
  support::PtyPair pty{{.rows = 25, .columns = 80}};
  int& master = pty.master;
  pid_t pid = -1;

  // Starts body in the child; body never returns.
  template <typename Body>
  void Start(Body body) {
    ASSERT_TRUE(pty.Open());
    pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      pty.CloseMaster();
      ::setsid();
      int tty = ::open(pty.name.c_str(), O_RDWR);  // the session's controlling terminal
      ::ioctl(tty, TIOCSCTTY, 0);
      pty.CloseSlave();
      ::setenv("TERM", "xterm-256color", 1);
      ::unsetenv("ZEZERAD_NO_TERMINAL");
      body(tty);
      ::_exit(99);
    }
    pty.CloseSlave();
  }

  // Reads what the terminal was sent until text appears (or the child ends).
  bool ReadUntil(std::string& out, const std::string& text) {
    for (int rounds = 0; rounds < 200; ++rounds) {
      if (out.find(text) != std::string::npos) return true;
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out.find(text) != std::string::npos;
  }

  // The child's exit code, or 1000 + the signal that ended it. The
  // terminal's settings as the child left them go to modes.
  int Wait(termios* modes = nullptr) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (modes) ::tcgetattr(master, modes);
    pty.CloseMaster();
    if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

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
  child.Start([](int tty) { ::_exit(IsControllingTerminal(tty) ? 0 : 1); });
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
  child.Start([&](int tty) {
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
  });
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

TEST(TerminalView, FatalSignalRestoresTheTerminal) {
  PtyChild child;
  child.Start([](int) {
    AllowTerminalViewForTests();
    ConsoleWrite("about to fail");
    RunBeforeWaitHooks();
    if (!TerminalViewActive()) ::_exit(3);
    std::abort();
  });
  std::string out;
  child.ReadUntil(out, "\x01");
  termios modes{};
  EXPECT_EQ(child.Wait(&modes), 1000 + SIGABRT);
  EXPECT_NE(out.find("about to fail"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos);
  EXPECT_TRUE(modes.c_lflag & ECHO);
  EXPECT_TRUE(modes.c_lflag & ICANON);
}

}  // namespace

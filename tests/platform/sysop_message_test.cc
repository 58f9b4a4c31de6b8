// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "doorkit/platform/controlling_terminal.h"
#include "doorkit/platform/program_path.h"
#include "doorkit/platform/sysop_message.h"
#include "doorkit/platform/terminal_view.h"

using namespace doorkit;

namespace {

enum class Stdin { DevNull, SameAsStderr, Other, Terminal };

// What a child whose stderr is one end of a socket pair writes there for a
// message, with standard input as given; callerFd: stderr is also the
// descriptor a board handed over; stdoutToo: stdout is the same socket.
std::string StderrOfChild(Stdin in, bool callerFd, bool stdoutToo = false) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return "no socket pair";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(sv[0]);
    DisableTerminalView();
    int other[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, other) != 0) ::_exit(1);
    int input = in == Stdin::DevNull ? ::open("/dev/null", O_RDONLY) : in == Stdin::Other ? other[0] : sv[1];
    int master = -1, slave = -1;
    if (in == Stdin::Terminal && ::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) input = slave;
    ::dup2(input, 0);
    ::dup2(sv[1], 2);
    if (stdoutToo) ::dup2(sv[1], 1);
    if (callerFd) SetCallerLineDescriptor(sv[1]);
    SetProgramName("ZEZERAD");
    SetSysopMessageSource("Node 7");
    EchoToSysop({"first", "bell\a"});
    ::_exit(0);
  }
  ::close(sv[1]);
  std::string got;
  char buf[256];
  ssize_t n;
  while ((n = ::read(sv[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
  ::close(sv[0]);
  ::waitpid(pid, nullptr, 0);
  return got;
}

TEST(SysopMessage, StderrGetsTheMessageUnlessItIsTheCallersLine) {
  const std::string told = "ZEZERAD Node 7: first\nZEZERAD Node 7: bell?\n";
  EXPECT_EQ(StderrOfChild(Stdin::DevNull, false), told);  // a board's log
  EXPECT_EQ(StderrOfChild(Stdin::Other, false), told);
  // The board runs the door on one socket for all three: the caller's line.
  EXPECT_EQ(StderrOfChild(Stdin::SameAsStderr, false), "");
  // The socket a DOOR32.SYS hands over.
  EXPECT_EQ(StderrOfChild(Stdin::DevNull, true), "");
  // A board relaying the door's output, stderr with it.
  EXPECT_EQ(StderrOfChild(Stdin::Other, false, true), "");
  // The sysop at a terminal, the output into a pipe with stderr
  // ("ZEZERAD ... 2>&1 | tee").
  EXPECT_EQ(StderrOfChild(Stdin::Terminal, false, true), told);
}

}  // namespace

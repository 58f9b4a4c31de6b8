// SPDX-License-Identifier: MIT
// A line the BBS hands over (on standard input and output, or as an open
// descriptor named in DOOR32.SYS) keeps the BBS's modem-control and
// flow-control settings while the door has it raw: a hang-up the BBS lets
// the kernel report still ends the visit, and output never waits for a CTS
// the BBS does not use.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "doorkit/serial/test_hooks.h"
#include "doorkit/serial/transport.h"
#include "pty_pair.h"

using namespace doorkit;

namespace {

enum class Handover { StandardIo, Descriptor };

// In a child whose fds 0 and 1 (or a descriptor of its own) are a
// pseudo-terminal with the given control bits: opens the line and gives 0
// when it is raw and the bits are as found.
int OpenAndCheck(Handover how, tcflag_t control) {
  PtyPair pty;
  if (pty.name.empty()) return 90;
  termios t{};
  if (::tcgetattr(pty.slave, &t) != 0) return 91;
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CLOCAL | CRTSCTS)) | control;
  if (::tcsetattr(pty.slave, TCSANOW, &t) != 0) return 92;
  pid_t pid = ::fork();
  if (pid == 0) {
    int fd = pty.slave;
    ResetSerialForTests();
    if (how == Handover::StandardIo) {
      ::dup2(pty.slave, 0);
      ::dup2(pty.slave, 1);
      fd = 0;
      (void)SerialUseFossil();
    } else {
      SerialUseHandle(fd);
    }
    if (!SerialOpen(1)) ::_exit(10);
    SerialSetSpeed(19200);
    termios during{};
    if (::tcgetattr(fd, &during) != 0) ::_exit(11);
    SerialClose(1);
    if (during.c_lflag & ICANON) ::_exit(12);  // not raw
    if ((during.c_cflag & (CLOCAL | CRTSCTS)) != control) ::_exit(13);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(StdioLineControl, ModemAndFlowControlStayAsTheBbsSetThem) {
  const tcflag_t cases[] = {0, CLOCAL, CRTSCTS, CLOCAL | CRTSCTS};
  for (Handover how : {Handover::StandardIo, Handover::Descriptor})
    for (tcflag_t control : cases)
      EXPECT_EQ(OpenAndCheck(how, control), 0)
          << (how == Handover::StandardIo ? "standard I/O" : "descriptor") << ", control bits " << control;
}

}  // namespace

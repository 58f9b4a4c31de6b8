// The line on standard input and output keeps the BBS's modem-control and
// flow-control settings while the door has it raw: a hang-up the BBS lets
// the kernel report still ends the visit, and output never waits for a CTS
// the BBS does not use.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "pty_pair.h"
#include "serial/transport.h"

namespace {

// In a child whose fds 0 and 1 are a pseudo-terminal with the given control
// bits: opens the line and gives 0 when it is raw and the bits are as found.
int OpenAndCheck(tcflag_t control) {
  PtyPair pty;
  if (pty.name.empty()) return 90;
  termios t{};
  if (::tcgetattr(pty.slave, &t) != 0) return 91;
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CLOCAL | CRTSCTS)) | control;
  if (::tcsetattr(pty.slave, TCSANOW, &t) != 0) return 92;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pty.slave, 0);
    ::dup2(pty.slave, 1);
    ResetSerialForTests();
    (void)SerialUseFossil();
    if (!SerialOpen(1)) ::_exit(10);
    SerialSetSpeed(19200);
    termios during{};
    if (::tcgetattr(0, &during) != 0) ::_exit(11);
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
  for (tcflag_t control : cases) EXPECT_EQ(OpenAndCheck(control), 0) << "control bits " << control;
}

}  // namespace

// SPDX-License-Identifier: MIT
// The line a Linux BBS hands a native door: the caller on standard input and
// output. Set raw for the session unless the BBS has set it up itself.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "doorkit/platform/controlling_terminal.h"
#include "doorkit/platform/terminal_view.h"
#include "doorkit/serial/line.h"

namespace doorkit {

namespace {

bool IsSocket(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

std::string Kind(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return "closed";
  if (::isatty(fd)) {
    char name[256] = {};
    if (::ttyname_r(fd, name, sizeof name) == 0) return std::string("tty ") + name;
    return "tty";
  }
  if (S_ISSOCK(st.st_mode)) return "socket";
  if (S_ISFIFO(st.st_mode)) return "pipe";
  if (S_ISREG(st.st_mode)) return "file";
  if (S_ISCHR(st.st_mode)) return "character device";
  return "other";
}

}  // namespace

std::string StdioIdentification() {
  std::string in = Kind(0);
  std::string out = Kind(1);
  if (in == out) return "Standard input and output line: " + in;
  return "Standard input and output line: " + in + " in, " + out + " out";
}

bool StdioOpen(bool external) {
  SerialLine& line = Line();
  if (::fcntl(0, F_GETFD) < 0 || ::fcntl(1, F_GETFD) < 0) return false;
  line.inFd = 0;
  line.outFd = 1;
  line.socket = IsSocket(0) && IsSocket(1);
  if (IsControllingTerminal(0)) DisableTerminalView();
  if (external) return true;  // used exactly as the BBS left it
  SaveDescriptor(0, line.savedIn);
  SaveDescriptor(1, line.savedOut);
  if (SameOpenFile(0, 1)) line.savedOut.haveTermios = false;  // one terminal, set once
  // Raw for the session; whether a hang-up on the modem lines reaches the
  // door, and whether output waits for CTS, stays as the BBS set the line.
  if (line.savedIn.haveTermios) {
    MakeRawKeepingLineControl(0);
    line.ttyLine = true;
  }
  if (line.savedOut.haveTermios) MakeRawKeepingLineControl(1);
  // A socket is read and written without waiting call by call; the flags of
  // the BBS's own descriptor stay as they are. When fd 1 shares fd 0's open
  // file, it is already non-blocking and only fd 0's flags are put back.
  if (!line.socket) {
    SetNonBlocking(0, line.savedIn);
    SetNonBlocking(1, line.savedOut);
  }
  return true;
}

void StdioClose(bool external) {
  SerialLine& line = Line();
  if (external) return;
  RestoreDescriptor(line.savedOut);
  RestoreDescriptor(line.savedIn);
}

}  // namespace doorkit

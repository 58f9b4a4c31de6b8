// SPDX-License-Identifier: MIT
// DOOR32.SYS comm type 2: the caller's TCP socket, inherited from the BBS,
// with telnet spoken on it. The descriptor stays the BBS's: it is read and
// written without waiting call by call, its flags are not changed, and it is
// not closed.
#include <sys/socket.h>
#include <sys/stat.h>

#include "doorkit/serial/line.h"

namespace doorkit {

bool SocketOpen(int fd) {
  SerialLine& line = Line();
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  int type = 0;
  socklen_t len = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) return false;
  line.inFd = line.outFd = fd;
  line.socket = true;
  line.telnet = true;
  return true;
}

void SocketClose() {}

}  // namespace doorkit

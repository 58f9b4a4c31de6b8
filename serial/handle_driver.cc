// SPDX-License-Identifier: MIT
// DOOR32.SYS comm type 1: a serial line the BBS has already opened, handed
// over as a descriptor. It is set raw and made non-blocking for the session
// (its modem control and flow control stay as the BBS set them), put back as
// found at close, and left open.
#include <unistd.h>

#include "doorkit/serial/line.h"

namespace doorkit {

bool HandleOpen(int fd) {
  SerialLine& line = Line();
  if (fd < 0 || !SaveDescriptor(fd, line.savedIn)) return false;
  line.inFd = line.outFd = fd;
  if (line.savedIn.haveTermios) {
    MakeRawKeepingLineControl(fd);
    line.ttyLine = true;
    line.modemLines = RaiseModemLines(fd);
  }
  SetNonBlocking(fd, line.savedIn);
  return true;
}

void HandleClose() { RestoreDescriptor(Line().savedIn); }

}  // namespace doorkit

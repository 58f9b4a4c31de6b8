// SPDX-License-Identifier: MIT
// The drop files a board writes for the door it starts: DOOR.SYS for a door
// on the caller's line as its standard input and output, DOOR32.SYS with the
// descriptor of the caller's socket (comm type 2).
#pragma once

#include <string>

namespace board {

struct Caller {
  std::string name = "Guest Caller";
  int node = 1;
  int minutes = 60;
  int security = 100;
  long baud = 38400;
};

// The 52 lines of DOOR.SYS for a caller on COM1, lines ended by CR LF.
std::string DoorSysText(const Caller& caller);
// The 11 lines of DOOR32.SYS for a telnet caller on socket descriptor fd.
std::string Door32SysText(const Caller& caller, int fd);

}  // namespace board

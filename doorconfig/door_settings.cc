// SPDX-License-Identifier: MIT
#include "doorkit/doorconfig/door_settings.h"

namespace doorkit {

CallerDetails CallerDetailsFrom(const DoorSettings& settings) {
  // Fields not copied below keep their defaults, such as CommHandle at -1, until a reader sets
  // them.
  CallerDetails caller;
  caller.NodeNumber = settings.NodeNumber;
  caller.ComPort = settings.ComPort;
  caller.LockedBaud = settings.LockedBaud;
  // ReadDorinfo adds one to the graphics number when this is set: a file's 1 becomes 3,
  // GraphicsAnsi, instead of 2.
  caller.OneMeansAnsi = settings.OneMeansAnsi;
  caller.BbsName = settings.BbsName;
  caller.SysopFirstName = settings.SysopFirstName;
  caller.SysopLastName = settings.SysopLastName;
  return caller;
}

}  // namespace doorkit

// SPDX-License-Identifier: MIT
// TRIBBS.SYS: the caller, ANSI, minutes, the node, the port and both speeds.
#include <cstdint>

#include "doorkit/doorconfig/drop_readers.h"
#include "doorkit/doorconfig/reader_rules.h"

namespace doorkit {

CallerDetails ReadTribbsSys(TextLines& text, const DoorSettings& settings) {
  CallerDetails caller = CallerDetailsFrom(settings);
  caller.LocalMode = 0;
  caller.SecurityLevel = 0;
  SkipDropLines(text, 1);
  StoreCallerName(caller, SplitName(UpperCase(DropLine(text))));  // line 2
  SkipDropLines(text, 3);
  caller.GraphicsMode = DropLine(text) == "Y" ? GraphicsAnsi : GraphicsPlain;  // line 6
  caller.MinutesAllowed = DropNumber<std::int16_t>(DropLine(text));            // line 7
  SkipDropLines(text, 3);
  caller.NodeNumber = DropNumber<std::uint8_t>(DropLine(text));  // line 11
  caller.ComPort = DropNumber<std::uint8_t>(DropLine(text));     // line 12
  if (caller.ComPort == 0) caller.LocalMode = 1;
  caller.CallerBaud = DropNumber<std::int32_t>(DropLine(text));  // line 13, the connect speed
  if (caller.CallerBaud == 0) caller.LocalMode = 1;
  // Line 14, the speed the port is locked at, is the one the line runs at.
  caller.CallerBaud = DropNumber<std::int32_t>(DropLine(text));
  caller.LockedBaud = caller.CallerBaud;
  if (caller.CallerBaud == 0) caller.LocalMode = 1;
  return caller;
}

}  // namespace doorkit

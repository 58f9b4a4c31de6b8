// SPDX-License-Identifier: MIT
// SFDOORS.DAT (SPITFIRE): the caller, speed, port, minutes, ANSI, security.
#include <cstdint>

#include "doorkit/doorconfig/drop_readers.h"
#include "doorkit/doorconfig/reader_rules.h"

namespace doorkit {

CallerDetails ReadSfdoorsDat(TextLines& text, const DoorSettings& settings) {
  CallerDetails caller = CallerDetailsFrom(settings);
  SkipDropLines(text, 1);
  StoreCallerName(caller, SplitName(UpperCase(DropLine(text))));  // line 2
  SkipDropLines(text, 2);
  caller.CallerBaud = DropNumber<std::int32_t>(DropLine(text));  // line 5
  caller.ComPort = DropNumber<std::uint8_t>(DropLine(text));     // line 6
  // Only the port says whether the caller is on a line; the speed does not.
  caller.LocalMode = caller.ComPort == 0 ? 1 : 0;
  caller.MinutesAllowed = DropNumber<std::int16_t>(DropLine(text));  // line 7
  SkipDropLines(text, 2);
  caller.GraphicsMode = UpperCase(DropLine(text)) == "TRUE" ? GraphicsAnsi : GraphicsPlain;  // line 10
  caller.SecurityLevel = DropNumber<std::uint16_t>(DropLine(text));                          // line 11
  return caller;
}

}  // namespace doorkit

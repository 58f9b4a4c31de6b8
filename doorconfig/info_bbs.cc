// SPDX-License-Identifier: MIT
// info.bbs (PHOENIX): the caller, speed, port, security, the local flag,
// minutes and ANSI.
#include <cstdint>
#include <string>

#include "doorkit/doorconfig/drop_readers.h"
#include "doorkit/doorconfig/reader_rules.h"

namespace doorkit {

CallerDetails ReadInfoBbs(TextLines& text, const DoorSettings& settings) {
  CallerDetails caller = CallerDetailsFrom(settings);
  StoreCallerName(caller, SplitName(DropLine(text), NameSplit{.nulSplits = true, .cut = 25}));  // line 1
  caller.CallerBaud = DropNumber<std::int32_t>(DropLine(text));       // line 2
  caller.ComPort = DropNumber<std::uint8_t>(DropLine(text));          // line 3
  caller.SecurityLevel = DropNumber<std::uint16_t>(DropLine(text));   // line 4
  caller.LocalMode = UpperCase(DropLine(text)) == "TRUE" ? 1 : 0;     // line 5
  SkipDropLines(text, 1);
  caller.MinutesAllowed = DropNumber<std::int16_t>(DropLine(text));  // line 7
  StoreAnsiOrPlain(caller, DropLine(text) == "TRUE");                       // line 8, not upper-cased
  SkipDropLines(text, 1);  // line 9, read and not used
  return caller;
}

}  // namespace doorkit

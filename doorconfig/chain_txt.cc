// SPDX-License-Identifier: MIT
// chain.txt (WWIV): the caller, security, ANSI and remote flags, the seconds
// left, speed, port, the board's name and its sysop.
#include <cstdint>
#include <string>

#include "doorkit/doorconfig/drop_readers.h"
#include "doorkit/doorconfig/reader_rules.h"

namespace doorkit {

namespace {

// The seconds left, written as a decimal number that may carry a fraction
// ('3600', ' 3600.000000'): the whole seconds before the point, as minutes.
// Computed in 32 bits, so that a day or more of seconds does not wrap; an
// allowance below zero is none.
std::int16_t MinutesOfSecondsLine(std::string_view line) {
  line = WithoutLeadingBlanks(line);
  std::size_t point = line.find('.');
  if (point != std::string_view::npos) line = line.substr(0, point);
  std::int32_t seconds = DropNumber<std::int32_t>(line);
  if (seconds < 0) seconds = 0;
  std::int32_t minutes = seconds / 60;
  return static_cast<std::int16_t>(minutes > 32767 ? 32767 : minutes);
}

}  // namespace

CallerDetails ReadChainTxt(TextLines& text, const DoorSettings& settings) {
  CallerDetails caller = CallerDetailsFrom(settings);
  SkipDropLines(text, 1);
  StoreCallerName(caller, SplitName(DropLine(text)));  // line 2
  SkipDropLines(text, 8);
  caller.SecurityLevel = DropNumber<std::uint16_t>(DropLine(text));  // line 11
  SkipDropLines(text, 2);
  StoreAnsiOrPlain(caller, DropLine(text) != "0");  // line 14
  caller.LocalMode = DropLine(text) == "0" ? 1 : 0;           // line 15
  caller.MinutesAllowed = MinutesOfSecondsLine(DropLine(text));  // line 16
  SkipDropLines(text, 3);
  caller.CallerBaud = DropNumber<std::int32_t>(DropLine(text));  // line 20
  caller.ComPort = DropNumber<std::uint8_t>(DropLine(text));     // line 21
  caller.BbsName = DropLine(text);                               // line 22
  caller.SysopFirstName.Clear();
  caller.SysopLastName.Clear();
  SplitNames sysop = SplitName(DropLine(text));  // line 23
  caller.SysopFirstName = sysop.first;
  caller.SysopLastName = sysop.last;
  return caller;
}

}  // namespace doorkit

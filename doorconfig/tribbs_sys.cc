// TRIBBS.SYS: the caller, ANSI, minutes, the node, the port and both speeds.
#include <cstdint>

#include "door/session.h"
#include "doorconfig/drop_readers.h"
#include "doorconfig/reader_rules.h"

void ReadTribbsSys() {
  Door.LocalMode = 0;
  Door.SecurityLevel = 0;
  DropMessage("Opening TRIBBS.SYS");
  TextLines text = OpenDropText("TRIBBS.SYS", "Cannot open TRIBBS.SYS");

  SkipDropLines(text, 1);
  StoreCallerName(SplitName(UpperCase(DropLine(text))));  // line 2
  SkipDropLines(text, 3);
  Door.GraphicsMode = DropLine(text) == "Y" ? GraphicsAnsi : GraphicsPlain;  // line 6
  Door.MinutesAllowed = DropNumber<std::int16_t>(DropLine(text));            // line 7
  SkipDropLines(text, 3);
  Door.NodeNumber = DropNumber<std::uint8_t>(DropLine(text));  // line 11
  Door.ComPort = DropNumber<std::uint8_t>(DropLine(text));     // line 12
  if (Door.ComPort == 0) Door.LocalMode = 1;
  Door.CallerBaud = DropNumber<std::int32_t>(DropLine(text));  // line 13, the connect speed
  if (Door.CallerBaud == 0) Door.LocalMode = 1;
  // Line 14, the speed the port is locked at, is the one the line runs at.
  Door.CallerBaud = DropNumber<std::int32_t>(DropLine(text));
  Door.LockedBaud = Door.CallerBaud;
  if (Door.CallerBaud == 0) Door.LocalMode = 1;
}

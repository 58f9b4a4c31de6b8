// SFDOORS.DAT (SPITFIRE): the caller, speed, port, minutes, ANSI, security.
#include <cstdint>

#include "door/session.h"
#include "doorconfig/drop_readers.h"
#include "doorconfig/reader_rules.h"

void ReadSfdoorsDat() {
  DropMessage("Opening \"SFDOORS.DAT\".");
  TextLines text = OpenDropText("SFDOORS.DAT", "Cannot load SFDOORS.DAT");

  SkipDropLines(text, 1);
  StoreCallerName(SplitName(UpperCase(DropLine(text))));  // line 2
  SkipDropLines(text, 2);
  Door.CallerBaud = DropNumber<std::int32_t>(DropLine(text));  // line 5
  Door.ComPort = DropNumber<std::uint8_t>(DropLine(text));     // line 6
  // Only the port says whether the caller is on a line; the speed does not.
  Door.LocalMode = Door.ComPort == 0 ? 1 : 0;
  Door.MinutesAllowed = DropNumber<std::int16_t>(DropLine(text));  // line 7
  SkipDropLines(text, 2);
  Door.GraphicsMode = UpperCase(DropLine(text)) == "TRUE" ? GraphicsAnsi : GraphicsPlain;  // line 10
  Door.SecurityLevel = DropNumber<std::uint16_t>(DropLine(text));                          // line 11
}

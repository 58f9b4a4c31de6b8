// SPDX-License-Identifier: MIT
// JUMPER.DAT (2AM): the caller's names, minutes, port, speed and two
// graphics flags.
#include <cstdint>
#include <string>

#include "doorkit/doorconfig/drop_readers.h"
#include "doorkit/doorconfig/reader_rules.h"

namespace doorkit {

CallerDetails ReadJumperDat(TextLines& text, const DoorSettings& settings) {
  CallerDetails caller = CallerDetailsFrom(settings);
  caller.LocalMode = 0;
  caller.SecurityLevel = 0;
  SkipDropLines(text, 4);
  caller.FirstName = DropLine(text);  // line 5
  caller.LastName = DropLine(text);   // line 6
  SkipDropLines(text, 1);
  caller.MinutesAllowed = DropNumber<std::int16_t>(DropLine(text));  // line 8
  caller.ComPort = DropNumber<std::uint8_t>(DropLine(text));         // line 9
  if (caller.ComPort == 0) caller.LocalMode = 1;
  caller.CallerBaud = DropNumber<std::int32_t>(DropLine(text));  // line 10
  if (caller.CallerBaud == 0) caller.LocalMode = 1;
  SkipDropLines(text, 4);
  std::string graphicsFlag = DropLine(text);  // line 15
  std::string ansiFlag = DropLine(text);      // line 16

  caller.GraphicsMode = GraphicsPlain;
  if (graphicsFlag == "TRUE" && ansiFlag == "FALSE") caller.GraphicsMode = 2;
  if (ansiFlag == "TRUE") caller.GraphicsMode = GraphicsAnsi;
  return caller;
}

}  // namespace doorkit

// JUMPER.DAT (2AM): the caller's names, minutes, port, speed and two
// graphics flags.
#include <cstdint>
#include <string>

#include "door/session.h"
#include "doorconfig/drop_readers.h"
#include "doorconfig/reader_rules.h"

void ReadJumperDat() {
  // Remote until a zero port or a zero speed below says otherwise; either one is enough.
  Door.LocalMode = 0;
  // No line read here supplies a level, so 0 replaces any earlier one.
  Door.SecurityLevel = 0;
  DropMessage("Opening JUMPER.DAT");
  TextLines text = OpenDropText("JUMPER.DAT", "Cannot open JUMPER.DAT");

  SkipDropLines(text, 4);
  Door.FirstName = DropLine(text);  // line 5
  Door.LastName = DropLine(text);   // line 6
  SkipDropLines(text, 1);
  Door.MinutesAllowed = DropNumber<std::int16_t>(DropLine(text));  // line 8
  Door.ComPort = DropNumber<std::uint8_t>(DropLine(text));         // line 9
  if (Door.ComPort == 0) Door.LocalMode = 1;
  Door.CallerBaud = DropNumber<std::int32_t>(DropLine(text));  // line 10
  if (Door.CallerBaud == 0) Door.LocalMode = 1;
  SkipDropLines(text, 4);
  std::string graphicsFlag = DropLine(text);  // line 15
  std::string ansiFlag = DropLine(text);      // line 16

  // Matches are exact: TRUE then FALSE gives 2, TRUE in the second flag wins whatever the first
  // holds, and TRUE then a blank line stays plain.
  Door.GraphicsMode = GraphicsPlain;
  if (graphicsFlag == "TRUE" && ansiFlag == "FALSE") Door.GraphicsMode = 2;
  if (ansiFlag == "TRUE") Door.GraphicsMode = GraphicsAnsi;
}

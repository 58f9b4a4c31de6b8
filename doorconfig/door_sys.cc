// DOOR.SYS: the port, the speed, the caller's name, security, minutes left
// and the graphics kind from the first twenty lines.
#include <cstdint>
#include <string>

#include "door/session.h"
#include "doorconfig/drop_readers.h"
#include "doorconfig/reader_rules.h"

namespace {

// 'COM2:' -> '2': the first three characters go, then the second of the rest.
// A port of two or three digits ('COM12:') is taken whole: a multiport board
// has ports above COM9.
std::int32_t PortOfLine(std::string line) {
  line.erase(0, line.size() < 3 ? line.size() : 3);
  if (std::uint8_t port = 0; MultiDigitPort(line, port)) return port;
  if (line.size() >= 2) line.erase(1, 1);
  return DropNumber<std::int32_t>(line);
}

}  // namespace

void ReadDoorSys() {
  DropMessage(Door.DropFilePath);
  DropMessage("Opening \"DOOR.SYS\".");
  TextLines text = OpenDropText("DOOR.SYS", "Cannot load DOOR.SYS");

  std::int32_t port = PortOfLine(DropLine(text));  // line 1
  Door.ComPort = static_cast<std::uint8_t>(port);
  Door.LocalMode = port == 0 ? 1 : 0;
  SkipDropLines(text, 3);
  Door.CallerBaud = DropNumber<std::int32_t>(DropLine(text));  // line 5
  SkipDropLines(text, 4);
  StoreCallerName(SplitName(UpperCase(DropLine(text))));  // line 10
  SkipDropLines(text, 4);
  Door.SecurityLevel = DropNumber<std::uint16_t>(DropLine(text));  // line 15
  SkipDropLines(text, 3);
  Door.MinutesAllowed = DropNumber<std::int16_t>(DropLine(text));  // line 19
  std::string graphics = DropLine(text);                           // line 20
  if (graphics == "GR") {
    Door.GraphicsMode = GraphicsAnsi;
  } else if (graphics == "RIP") {
    Door.GraphicsMode = GraphicsRip;
  } else {
    Door.GraphicsMode = GraphicsPlain;
  }
}

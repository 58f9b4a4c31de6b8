// SPDX-License-Identifier: MIT
// DOOR.SYS: the port, the speed, the caller's name, security, minutes left
// and the graphics kind from the first twenty lines.
#include <cstdint>
#include <string>

#include "doorkit/doorconfig/drop_readers.h"
#include "doorkit/doorconfig/reader_rules.h"

namespace doorkit {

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

CallerDetails ReadDoorSys(TextLines& text, const DoorSettings& settings) {
  CallerDetails caller = CallerDetailsFrom(settings);
  std::int32_t port = PortOfLine(DropLine(text));  // line 1
  caller.ComPort = static_cast<std::uint8_t>(port);
  caller.LocalMode = port == 0 ? 1 : 0;
  SkipDropLines(text, 3);
  caller.CallerBaud = DropNumber<std::int32_t>(DropLine(text));  // line 5
  SkipDropLines(text, 4);
  StoreCallerName(caller, SplitName(UpperCase(DropLine(text))));  // line 10
  SkipDropLines(text, 4);
  caller.SecurityLevel = DropNumber<std::uint16_t>(DropLine(text));  // line 15
  SkipDropLines(text, 3);
  caller.MinutesAllowed = DropNumber<std::int16_t>(DropLine(text));  // line 19
  std::string graphics = DropLine(text);                           // line 20
  if (graphics == "GR") {
    caller.GraphicsMode = GraphicsAnsi;
  } else if (graphics == "RIP") {
    caller.GraphicsMode = GraphicsRip;
  } else {
    caller.GraphicsMode = GraphicsPlain;
  }
  return caller;
}

}  // namespace doorkit

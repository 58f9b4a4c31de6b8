// SPDX-License-Identifier: MIT
// DORINFOn.DEF, shared by the QUICK, RBBS and DORINFO1 kinds of board.
#include <cstdint>
#include <string>

#include "doorkit/doorconfig/drop_readers.h"
#include "doorkit/doorconfig/reader_rules.h"

namespace doorkit {

std::string NodeDigit(std::uint8_t node) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  if (node <= 35) return std::string(1, kDigits[node]);
  return NumberText(node);
}

namespace {

// Trailing blanks removed, then one leading blank.
std::string_view TrimmedValue(std::string_view line) {
  line = WithoutTrailingBlanks(line);
  if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  return line;
}

// '2400 BAUD,N,8,1' -> 2400; no "BAUD", 0 BAUD or LOCAL BAUD -> a local session.
void TakeSpeedLine(CallerDetails& caller, const std::string& line) {
  std::string upper = UpperCase(line);
  std::size_t found = upper.find("BAUD");
  std::size_t position = found == std::string::npos ? 0 : found + 1;
  std::string speed = position > 2 ? upper.substr(0, position - 2) : std::string();
  if (!speed.empty() && speed.front() == ' ') speed.erase(0, 1);
  caller.CallerBaud = DropNumber<std::int32_t>(speed);
  if (speed == "LOCA" || speed == "LOCAL") caller.LocalMode = 1;
  if (caller.CallerBaud == 0) caller.LocalMode = 1;
}

}  // namespace

std::string DorinfoName(const DoorSettings& settings) {
  const std::uint8_t node = settings.BbsType == BbsDorinfo1 ? 1 : settings.NodeNumber;
  return "DORINFO" + NodeDigit(node) + ".DEF";
}

CallerDetails ReadDorinfo(TextLines& text, const DoorSettings& settings) {
  CallerDetails caller = CallerDetailsFrom(settings);
  if (settings.BbsType == BbsQuick || settings.BbsType == BbsDorinfo1) caller.OneMeansAnsi = 1;
  caller.LocalMode = 0;
  SkipDropLines(text, 3);
  std::string port = DropLine(text);  // line 4, as 'COM1'
  // A line too short to hold a port digit names no port: a local session.
  // A port of two or three digits ('COM12') is taken whole.
  caller.ComPort = port.size() >= 4 ? DropNumber<std::uint8_t>(port.substr(3, 1)) : 0;
  if (std::uint8_t wide = 0; port.size() >= 5 && MultiDigitPort(std::string_view(port).substr(3), wide))
    caller.ComPort = wide;
  if (caller.ComPort == 0) caller.LocalMode = 1;
  TakeSpeedLine(caller, DropLine(text));  // line 5
  SkipDropLines(text, 1);
  caller.FirstName = DropLine(text);  // line 7
  caller.LastName = DropLine(text);   // line 8
  SkipDropLines(text, 1);
  auto graphics = DropNumber<std::uint8_t>(TrimmedValue(DropLine(text)));  // line 10
  caller.GraphicsMode = static_cast<std::uint8_t>(graphics + 1 + (caller.OneMeansAnsi != 0 ? 1 : 0));
  caller.SecurityLevel = DropNumber<std::uint16_t>(TrimmedValue(DropLine(text)));  // line 11
  caller.MinutesAllowed = DropNumber<std::int16_t>(TrimmedValue(DropLine(text)));  // line 12

  caller.FirstName = UpperCase(caller.FirstName.view());
  caller.LastName = UpperCase(caller.LastName.view());
  return caller;
}

}  // namespace doorkit

// SPDX-License-Identifier: MIT
// DOOR32.SYS: how the caller is reached (local, an open serial descriptor or
// a telnet socket the board hands down), the caller and the session's terms.
#include <cstdint>
#include <string>

#include "doorkit/doorconfig/config_error.h"
#include "doorkit/doorconfig/drop_readers.h"
#include "doorkit/doorconfig/reader_rules.h"

namespace doorkit {

namespace {

// The emulation of line 10: 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 full graphics.
std::uint8_t GraphicsOfEmulation(std::int32_t emulation) {
  switch (emulation) {
    case 1:
    case 2:
    case 4: return GraphicsAnsi;
    case 3: return GraphicsRip;
    default: return GraphicsPlain;
  }
}

}  // namespace

CallerDetails ReadDoor32Sys(TextLines& text, const DoorSettings& settings) {
  CallerDetails caller = CallerDetailsFrom(settings);
  std::string commLine = DropLine(text);    // line 1
  std::string handleLine = DropLine(text);  // line 2
  std::int32_t commType = DropNumber<std::int32_t>(commLine);
  caller.CallerBaud = DropNumber<std::int32_t>(DropLine(text));  // line 3
  SkipDropLines(text, 2);  // line 4 the board's software, line 5 the user's record
  StoreCallerName(caller, SplitName(UpperCase(DropLine(text))));  // line 6, the real name
  SkipDropLines(text, 1);  // line 7, the alias
  caller.SecurityLevel = DropNumber<std::uint16_t>(DropLine(text));             // line 8
  caller.MinutesAllowed = DropNumber<std::int16_t>(DropLine(text));             // line 9
  caller.GraphicsMode = GraphicsOfEmulation(DropNumber<std::int32_t>(DropLine(text)));  // line 10
  caller.NodeNumber = DropNumber<std::uint8_t>(DropLine(text));                 // line 11

  std::int32_t handle = DropNumber<std::int32_t>(handleLine);
  const bool handleGiven = IsNumberText(handleLine) && handle >= 0;
  if (commType == CommTypeLocal) {
    caller.LocalMode = 1;
    caller.CommType = CommTypeLocal;
    // Kept for the start-up, which looks at what it names.
    caller.CommHandle = handleGiven ? handle : -1;
    caller.ComPort = 0;
    return caller;
  }
  // A remote caller is reached only through the handle the board passed: a
  // kind of line the door cannot serve, or a handle that is not a
  // descriptor, must not turn into a session nobody can see.
  // The file as found, named only in the messages of a refusal.
  auto path = [&] { return DropFileLocation(settings.DropFilePath, "DOOR32.SYS"); };
  if (commType != CommTypeSerial && commType != CommTypeTelnet)
    DoorFatalError("DOOR32.SYS line 1 names an unknown comm type (\"" + commLine + "\")",
                   {path() + ": line 1 is 0 (local), 1 (serial) or 2 (telnet)."});
  if (!handleGiven)
    DoorFatalError("DOOR32.SYS line 2 holds no usable comm handle (\"" + handleLine + "\")",
                   {handle == -1 && IsNumberText(handleLine)
                        ? "-1: the board passed no line to the door; it keeps the caller's connection itself."
                        : path() + ": line 2 is the number of an open descriptor.",
                    kStdioLineHint[0], kStdioLineHint[1]});
  caller.LocalMode = 0;
  caller.CommType = static_cast<std::uint8_t>(commType);
  caller.CommHandle = handle;
  caller.ComPort = 1;
  return caller;
}

}  // namespace doorkit

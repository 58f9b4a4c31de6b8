// SPDX-License-Identifier: MIT
// Sessions without a drop file: the local logon, where the sysop types the
// caller's name at the keyboard, and the fixed maintenance identity.
#include <cstdint>
#include <string>

#include "doorkit/doorconfig/drop_readers.h"
#include "doorkit/doorconfig/reader_rules.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/keyboard.h"
#include "doorkit/platform/program_path.h"

namespace doorkit {

namespace {

// The box around "Local Logon", in the PC's line characters.
const std::string kBoxTop = "\xDA" + std::string(31, '\xC4') + "\xBF";
const std::string kBoxMiddle = "\xB3" + std::string(10, ' ') + "Local Logon" + std::string(10, ' ') + "\xB3";
const std::string kBoxBottom = "\xC0" + std::string(31, '\xC4') + "\xD9";

std::string AskLine() {
  ConsoleWrite(">");
  return ReadKeyboardLine(kTextLineMax);
}

}  // namespace

CallerDetails LocalLogon(const DoorSettings& settings) {
  CallerDetails caller = CallerDetailsFrom(settings);
  // The program's first parameter (the node number) names the node when it
  // is a number above 0.
  auto node = static_cast<std::int16_t>(ConvertNumber(DoorArgument(1)));
  if (node > 0) caller.NodeNumber = static_cast<std::uint8_t>(node);
  caller.LocalMode = 1;

  ConsoleWriteLine();
  ConsoleWriteLine(kBoxTop);
  ConsoleWriteLine(kBoxMiddle);
  ConsoleWriteLine(kBoxBottom);
  ConsoleWriteLine();
  ConsoleWriteLine("Please enter your name below (or leave blank for " + caller.SysopFirstName.str() + " " +
                   caller.SysopLastName.str() + "):");
  std::string typed = AskLine();

  if (typed.empty()) {
    caller.FirstName = UpperCase(caller.SysopFirstName.view());
    caller.LastName = UpperCase(caller.SysopLastName.view());
  } else {
    StoreCallerName(caller, SplitName(typed, NameSplit{.upperEach = true}));
    if (caller.LastName.empty()) {
      ConsoleWriteLine("Please enter your last name:");
      caller.LastName = UpperCase(AskLine());
    }
  }
  caller.GraphicsMode = GraphicsAnsi;
  caller.MinutesAllowed = 120;
  caller.SecurityLevel = 255;
  return caller;
}

CallerDetails MaintenanceIdentity(const DoorSettings& settings) {
  CallerDetails caller = CallerDetailsFrom(settings);
  caller.LocalMode = 1;
  caller.FirstName = "SYSTEM";
  caller.LastName = "MAINTENANCE";
  caller.MinutesAllowed = 120;
  caller.GraphicsMode = GraphicsAnsi;
  return caller;
}

}  // namespace doorkit

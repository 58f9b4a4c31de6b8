// Sessions without a drop file: the local logon, where the sysop types the
// caller's name at the keyboard, and the fixed maintenance identity.
#include <cstdint>
#include <string>

#include "door/session.h"
#include "doorconfig/drop_readers.h"
#include "doorconfig/reader_rules.h"
#include "platform/console.h"
#include "platform/keyboard.h"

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

void LocalLogon() {
  // The program's first parameter (the node number) names the node when it
  // is a number above 0.
  auto node = static_cast<std::int16_t>(ConvertNumber(DoorArgument(1)));
  if (node > 0) Door.NodeNumber = static_cast<std::uint8_t>(node);
  Door.LocalMode = 1;

  ConsoleWriteLine();
  ConsoleWriteLine(kBoxTop);
  ConsoleWriteLine(kBoxMiddle);
  ConsoleWriteLine(kBoxBottom);
  ConsoleWriteLine();
  ConsoleWriteLine("Please enter your name below (or leave blank for " + Door.SysopFirstName.str() + " " +
                   Door.SysopLastName.str() + "):");
  std::string typed = AskLine();

  if (typed.empty()) {
    Door.FirstName = UpperCase(Door.SysopFirstName.view());
    Door.LastName = UpperCase(Door.SysopLastName.view());
  } else {
    StoreCallerName(SplitName(typed, NameSplit{.upperEach = true}));
    if (Door.LastName.empty()) {
      ConsoleWriteLine("Please enter your last name:");
      Door.LastName = UpperCase(AskLine());
    }
  }
  Door.GraphicsMode = GraphicsAnsi;
  Door.MinutesAllowed = 120;
  Door.SecurityLevel = 255;
}

void MaintenanceIdentity() {
  Door.LocalMode = 1;
  Door.FirstName = "SYSTEM";
  Door.LastName = "MAINTENANCE";
  Door.MinutesAllowed = 120;
  Door.GraphicsMode = GraphicsAnsi;
}

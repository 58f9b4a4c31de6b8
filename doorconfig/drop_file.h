// SPDX-License-Identifier: MIT
// The drop file that tells the door who the caller is.
#pragma once

#include <string_view>

#include "doorkit/doorconfig/door_settings.h"

namespace doorkit {

// Reads the drop file the settings' BbsType names in their DropFilePath (or
// has the sysop type the caller's name at a LOCAL logon) and returns what
// it says: the caller's names in capitals, the line, speed, minutes (capped
// by MaxTime) and graphics. A missing file ends the program with the reason
// shown (DoorFatalError, exit code 0); one that cannot be read, or ends
// before a record it needs, ends it as a fault with its code
// (FaultReadError a read past the end).
CallerDetails ReadDropFile(const DoorSettings& settings);
// Returns what bytes say when they are the drop file of the settings'
// BbsType: ReadDropFile's result with no file opened and nothing shown.
// A LOCAL logon still reads the keyboard. Ends the program as ReadDropFile
// does for what the bytes hold.
CallerDetails ReadDropFileBytes(std::string_view bytes, const DoorSettings& settings);

}  // namespace doorkit

// SPDX-License-Identifier: MIT
// Door start-up and the door's exit handler.
#pragma once

#include <string_view>

#include "doorkit/doorconfig/control_file.h"

namespace doorkit {

// Starts the session: reads the node control file at controlFilePath and
// the drop file it names (ReadControlFile, ReadDropFile), fills Door with
// what they return, opens the caller's line, takes over the sysop's screen
// (status line and keys), installs DoorExitHandler and checks for RIP. The
// control file's lines with keywords of the door's own go to doorKeywords.
// Call it once, after DoorProgramStart (door/program_start.h). A missing or wrong file, or a line
// that does not open, is reported to the sysop and ends the program with
// exit code 0 (DoorFatalError); a drop file that cannot be read ends it
// with its fault code (ReadDropFile); a caller who hangs up meanwhile ends
// it through CarrierLost.
void DoorStart(std::string_view controlFilePath, ControlKeywordHook doorKeywords = nullptr);
// The exit handler DoorStart installs: drains and closes the caller's line
// (an XFOSSIL line is left open), puts the screen mode and the cursor back,
// and re-installs the handler that was there before.
void DoorExitHandler();
// Opens the caller's line on Door.ComPort at the locked speed or the
// caller's; SerialOpenResult tells whether it opened. DoorStart calls it.
void OpenDoorPort();
// Drains what is still to be sent and closes the line (unless XFOSSIL
// says it is the board's).
void CloseDoorPort();

}  // namespace doorkit

// SPDX-License-Identifier: MIT
// Door output: every text for the caller goes to the line (unless the session
// is local) and to the sysop's screen at the same time.
#pragma once

#include <string_view>

namespace doorkit {

// Sends text to the caller (unless the session is local) and shows it on
// the sysop's screen. At most 255 characters go; ANSI sequences in it act on
// both screens. Ends the program through CarrierLost (exit code 0) when the
// caller has hung up.
void DoorWrite(std::string_view text);
// The same with CR LF behind it (within the 255). With MorePrompt on, the
// screenful's last line waits at DoorMorePrompt.
void DoorWriteLine(std::string_view text);
// Shows "<More>", waits for a key (any) and takes the prompt away again.
// Ends the program as DoorReadKey does.
void DoorMorePrompt();
// Clears the caller's screen and the sysop's and homes the cursor; the line
// count of the <More> pause starts again.
void DoorClearScreen();
// Clears from the cursor to the end of the line on both screens.
void DoorClearToEol();

// The door text device (DoorSession::DoorTextFile).
// Opens the device (emptied); DoorStart opens it. Writing to it before
// it is open ends the program as fault 103 (file not open).
void DoorTextOpen();
// Write text (with CR LF) through the device: each character is handed to
// DoorWrite alone, in order; a flush hands on what is held, a close ends it.
void DoorTextWrite(std::string_view text);
void DoorTextWriteLine(std::string_view text);
void DoorTextFlush();
void DoorTextClose();

}  // namespace doorkit

// Door output: every text for the caller goes to the line (unless the session
// is local) and to the sysop's screen at the same time.
#pragma once

#include <string_view>

void DoorWrite(std::string_view text);
void DoorWriteLine(std::string_view text);
void DoorMorePrompt();
void DoorClearScreen();
void DoorClearToEol();

// The door text device (DoorSession::DoorTextFile).
void DoorTextOpen();
void DoorTextWrite(std::string_view text);
void DoorTextWriteLine(std::string_view text);
void DoorTextFlush();
void DoorTextClose();

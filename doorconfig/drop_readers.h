// SPDX-License-Identifier: MIT
// The drop-file readers that ReadDropFile chooses from by BbsType. Each
// parses its file's text (or record) into the caller's details, starting
// from what the settings say (CallerDetailsFrom), and returns them; the
// local logon reads the keyboard instead. A reader opens nothing: what it
// reads is handed to it, read from the file or from bytes in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/doorconfig/door_settings.h"
#include "doorkit/platform/text_file.h"

namespace doorkit {

CallerDetails ReadDoorSys(TextLines& text, const DoorSettings& settings);     // DOOR.SYS (DOORSYS)
CallerDetails ReadDorinfo(TextLines& text, const DoorSettings& settings);     // DORINFOn.DEF (QUICK, RBBS, DORINFO1)
CallerDetails ReadChainTxt(TextLines& text, const DoorSettings& settings);    // chain.txt (WWIV)
CallerDetails ReadSfdoorsDat(TextLines& text, const DoorSettings& settings);  // SFDOORS.DAT (SPITFIRE)
CallerDetails ReadJumperDat(TextLines& text, const DoorSettings& settings);   // JUMPER.DAT (2AM)
CallerDetails ReadTribbsSys(TextLines& text, const DoorSettings& settings);   // TRIBBS.SYS (TRIBBS)
CallerDetails ReadInfoBbs(TextLines& text, const DoorSettings& settings);     // info.bbs (PHOENIX)
// DOOR32.SYS (DOOR32). A comm type or handle the door cannot serve ends the
// program through DoorFatalError.
CallerDetails ReadDoor32Sys(TextLines& text, const DoorSettings& settings);
// PCBOARD.SYS, the 128 bytes of its record: the old layout (PCB12) and the
// later one (PCB14, PCB15). Fewer bytes are a read past the end of path:
// the fault FaultReadError.
CallerDetails ReadPcboardOld(std::string_view record, const DoorSettings& settings, const std::string& path);
CallerDetails ReadPcboardLater(std::string_view record, const DoorSettings& settings, const std::string& path);
// No file: the sysop types a name at the keyboard.
CallerDetails LocalLogon(const DoorSettings& settings);
// No file: SYSTEM MAINTENANCE.
CallerDetails MaintenanceIdentity(const DoorSettings& settings);

// The name of the DORINFO file the settings' BbsType and node read.
std::string DorinfoName(const DoorSettings& settings);
// The character(s) of a node number in a DORINFO file name: 0-9 as the
// digit, 10-35 as A-Z, 36 and up as decimal digits.
std::string NodeDigit(std::uint8_t node);

// The size of the PCBOARD.SYS record.
constexpr std::size_t kPcboardRecordSize = 128;
// A single-precision number in Microsoft Binary Format (four bytes, the
// exponent last) as a double; exact for every value of the format.
double MbfSingleToDouble(const unsigned char bytes[4]);
// Rounds to the nearest whole number, a half to the even neighbour.
double RoundHalfEven(double value);

}  // namespace doorkit

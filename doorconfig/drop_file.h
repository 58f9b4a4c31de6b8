// SPDX-License-Identifier: MIT
// The drop file that tells the door who the caller is. What each one gives,
// by the BBSTYPE that names it (lines count from 1; every other line is
// skipped; lines end in CR LF or LF):
//
//   DOORSYS   DOOR.SYS: 1 the port (COM1:, COM0: local), 5 speed, 10 the
//             caller's name, 15 security level, 19 minutes left, 20 GR
//             (ANSI), RIP or anything else (plain).
//   DOOR32    DOOR32.SYS: 1 comm type (0 local, 1 serial, 2 telnet), 2 the
//             inherited descriptor, 3 speed, 6 the caller's real name, 8
//             security level, 9 minutes left, 10 emulation (0 ASCII, 1, 2
//             and 4 ANSI, 3 RIP), 11 the node.
//   QUICK, RBBS, DORINFO1   DORINFO<n>.DEF: 4 the port (COM1), 5 speed
//             (2400 BAUD,N,8,1; LOCAL or 0 a local session), 7 and 8 the
//             caller's first and last names, 10 graphics, 11 security
//             level, 12 minutes left.
//   WWIV      chain.txt: 2 the caller's name, 11 security level, 14 ANSI
//             (not 0), 15 remote (0 local), 16 seconds left, 20 speed, 21
//             the port, 22 the board's name, 23 the sysop's name.
//   PHOENIX   info.bbs: 1 the caller's name, 2 speed, 3 the port, 4
//             security level, 5 local (TRUE), 7 minutes left, 8 ANSI (TRUE).
//   SPITFIRE  SFDOORS.DAT: 2 the caller's name, 5 speed, 6 the port (0
//             local), 7 minutes left, 10 ANSI (TRUE), 11 security level.
//   2AM       JUMPER.DAT: 5 and 6 the caller's first and last names, 8
//             minutes left, 9 the port, 10 speed, 15 graphics and 16 ANSI
//             (TRUE or FALSE).
//   TRIBBS    TRIBBS.SYS: 2 the caller's name, 6 ANSI (Y), 7 minutes left,
//             11 the node, 12 the port, 13 the connect speed, 14 the locked
//             speed the line runs at.
//   PCB12     PCBOARD.SYS, the old 128-byte record: the speed at 10, the
//             name at 14 (25 bytes), graphics at 57, the minutes from the
//             times at 72, 76 and 80.
//   PCB14, PCB15  PCBoard.Sys, the later record: ANSI at 11 (Y), the speed
//             at 13 (Local at 18), the first name at 25, the full name at
//             84, the minutes at 109 (16 bits), the port at 125, RIP at 127
//             (PCB15).
//   LOCAL     no file: the sysop types the caller's name.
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

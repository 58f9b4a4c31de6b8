// SPDX-License-Identifier: MIT
// What the door learns before it meets the caller, as the readers return it:
// the door's settings from the node control file and the program's switches
// (doorconfig/control_file.h), and the caller's details from the drop file
// (doorconfig/drop_file.h). The door's start-up applies both to the session
// record (door/start.h), where a door finds them: Door.FirstName,
// Door.MinutesAllowed and the rest (door/session.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "doorkit/platform/counted_string.h"

namespace doorkit {

// Values of GraphicsMode that the door itself tests.
constexpr std::uint8_t GraphicsPlain = 1;
constexpr std::uint8_t GraphicsAnsi = 3;
constexpr std::uint8_t GraphicsRip = 5;

// Values of CommType (DOOR32.SYS line 1: how the caller is reached).
constexpr std::uint8_t CommTypeLocal = 0;
constexpr std::uint8_t CommTypeSerial = 1;
constexpr std::uint8_t CommTypeTelnet = 2;

// Values of BbsType (which drop file is read).
constexpr std::uint8_t BbsMaintenance = 0;
constexpr std::uint8_t BbsLocal = 1;
constexpr std::uint8_t BbsQuick = 3;
constexpr std::uint8_t BbsPcb12 = 4;
constexpr std::uint8_t BbsWwiv = 5;
constexpr std::uint8_t BbsPcb15 = 6;
constexpr std::uint8_t BbsRbbs = 7;
constexpr std::uint8_t BbsPhoenix = 8;
constexpr std::uint8_t BbsDorinfo1 = 9;
constexpr std::uint8_t BbsPcb14 = 10;
constexpr std::uint8_t BbsDoorSys = 11;
constexpr std::uint8_t BbsSpitfire = 12;
constexpr std::uint8_t Bbs2am = 13;
constexpr std::uint8_t BbsTribbs = 14;
constexpr std::uint8_t BbsDoor32 = 15;

// The ports a DEVICEn keyword can name: COM1 to COM64.
constexpr std::size_t kPortDevices = 64;

// The I/O base address and interrupt line a PORTn keyword gives COM1-COM4.
struct PortAddress {
  std::uint16_t base = 0;
  std::uint8_t irq = 0;
};

// The door's settings: the node control file's keywords over the program's
// switches over these defaults, the only ones there are. DoorStart gives
// the session record (door/session.h) each field of the same name; the
// PORTn addresses, the devices and UTF8 go to the line's transport, and
// SYSOPTERMINAL is used by the start-up alone.
struct DoorSettings {
  // The board and its sysop
  String30 SysopFirstName = "ODRIC";
  String30 SysopLastName = "TARVEN";
  String70 BbsName = "The Copper Kettle BBS";
  String255 PauseCode = "@PAUSE@";
  std::uint8_t NodeNumber = 1;  // /N

  // Which drop file is read, and where (BBSTYPE, BBSDROP, /P, /L, /F, /H)
  std::uint8_t BbsType = BbsLocal;
  std::string DropFilePath;  // ends in "/" when not empty; a path keeps its full length

  // The caller's line
  std::uint8_t ComPort = 0;      // COMPORT, /C
  std::int32_t LockedBaud = 0;   // LOCKBAUD, /B
  std::uint8_t UseFossil = 0;    // FOSSIL, XFOSSIL
  std::uint8_t UseDigi = 0;      // DIGI
  std::uint8_t ExternalFossil = 0;  // XFOSSIL
  std::array<std::optional<PortAddress>, 4> PortAddresses{};  // PORT1-PORT4, where given
  // DEVICE1-DEVICE64: the device of COM1-COM64; empty keeps the default.
  std::vector<std::string> PortDevice = std::vector<std::string>(kPortDevices);
  std::uint8_t CallerUtf8 = 0;     // UTF8, /U
  std::uint8_t SysopTerminal = 0;  // SYSOPTERMINAL

  // The caller's graphics
  std::uint8_t OneMeansAnsi = 0;  // COLOR1
  std::uint8_t RipSwitch = 0;     // /R sets 4

  // Time
  std::uint16_t MaxTime = 999;            // MAXTIME: the most minutes a caller gets
  std::uint16_t InactivitySeconds = 0;    // INACTIVITY (0 off)

  // The sysop's screen
  std::uint8_t StatusLine = 1;      // STATUS ON / OFF
  std::uint8_t StatusFore = 7;      // STATFORE
  std::uint8_t StatusBack = 1;      // STATBACK
  std::uint8_t LocalColour = 1;     // COLOR, MONO
  std::uint8_t LocalScreenOff = 0;  // /V
  std::uint8_t NetworkSlice = 0;    // /W

  // The switches' own
  std::uint8_t CmdLineDropMode = 1;   // /L 0, /F and /H 2, else 1
  CountedString<2> ControlFileSuffix;  // /M
};

// Who the caller is and how they are reached, as the drop file (or the
// local logon) says; with what a drop file may say of the board (its name,
// its sysop, the node, the speed its port is locked at). A reader starts
// from what the settings say of those (CallerDetailsFrom) and changes what
// its file gives. Each field is the session record's field of the same name.
struct CallerDetails {
  String30 FirstName;  // in capitals
  String30 LastName;
  std::uint8_t LocalMode = 0;  // no line: the session is at the sysop's keyboard
  std::uint8_t ComPort = 0;
  std::int32_t CallerBaud = 0;
  std::int32_t LockedBaud = 0;
  std::uint16_t SecurityLevel = 0;
  std::int16_t MinutesAllowed = 0;  // at most the settings' MaxTime
  std::uint8_t GraphicsMode = 0;    // GraphicsPlain, GraphicsAnsi, GraphicsRip or another small number
  std::uint8_t CallerAnsi = 0;      // GraphicsMode is GraphicsAnsi or more
  std::uint8_t OneMeansAnsi = 0;
  std::uint8_t CommType = CommTypeLocal;  // DOOR32.SYS: CommTypeSerial or CommTypeTelnet with CommHandle
  std::int32_t CommHandle = -1;           // the descriptor a board hands over; -1 for none
  std::uint8_t NodeNumber = 1;
  String70 BbsName;
  String30 SysopFirstName;
  String30 SysopLastName;
};

// Returns the caller's details a reader starts from: the node, the port,
// the locked speed, COLOR1, the board's and the sysop's names as the
// settings give them; nothing of the caller yet.
CallerDetails CallerDetailsFrom(const DoorSettings& settings);

}  // namespace doorkit

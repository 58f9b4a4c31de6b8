// SPDX-License-Identifier: MIT
// DoorSession: everything the door layer knows during a run. One instance for
// the process (Door); the door operations and the application read and write
// it directly. The record has no behaviour of its own. The door's start-up
// fills it from the settings and the caller's details the readers return
// (doorconfig/door_settings.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "doorkit/doorconfig/door_settings.h"
#include "doorkit/platform/counted_string.h"
#include "doorkit/platform/program_stop.h"

namespace doorkit {

// The door text device: a 128-character buffer whose characters are handed
// one by one to DoorWrite when it is written out (door/output.h).
struct DoorTextDevice {
  bool open = false;
  std::uint8_t used = 0;
  std::array<char, 128> buffer{};
};

struct DoorSession {
  // Caller and BBS identity
  String30 FirstName;
  String30 LastName;
  String30 SysopFirstName;
  String30 SysopLastName;
  String70 BbsName;
  std::uint8_t NodeNumber = 0;
  String60 DoorTitle = "Another Kestra 7.0 Door Game";
  String255 PauseCode;

  // Connection and drop file
  std::uint8_t LocalMode = 0;
  std::uint8_t BbsType = 0;
  // Paths keep their full length.
  std::string DropFilePath;
  std::uint8_t ComPort = 0;
  std::int32_t CallerBaud = 0;
  std::int32_t LockedBaud = 0;
  std::uint8_t UseFossil = 0;
  std::uint8_t UseDigi = 0;
  std::uint8_t ExternalFossil = 0;
  std::uint8_t PortOpened = 0;
  std::uint8_t GraphicsMode = 0;
  std::uint8_t CallerAnsi = 0;
  std::uint8_t OneMeansAnsi = 0;
  std::uint8_t RipSwitch = 0;
  std::uint16_t SecurityLevel = 0;
  // DOOR32.SYS: the comm type (0 local, 1 serial handle, 2 telnet socket)
  // and the inherited descriptor; -1 when the line is not inherited. In a
  // local session the descriptor line 2 named stays here for the start-up's
  // check (a board that writes "local" while it hands over a socket).
  std::uint8_t CommType = 0;
  std::int32_t CommHandle = -1;

  // Time
  std::uint16_t StartHour = 0;
  std::uint16_t StartMinute = 0;
  std::uint16_t StartSecond = 0;
  // The monotonic clock's milliseconds at the start's whole second: elapsed
  // time and the time limit are measured from here, so that midnight,
  // daylight saving or a clock set by hand change nothing of them.
  std::int64_t StartMs = 0;
  std::int16_t MinutesAllowed = 0;
  std::uint16_t MaxTime = 0;
  std::int16_t SysopTimeAdjust = 0;
  std::uint8_t ExpireBelow = 0;
  std::uint8_t EnforceTimeLimit = 0;
  String255 TimeoutText;
  // INACTIVITY: seconds without a key after which the visit ends (0 off);
  // InactivityExpired is set when it has ended the visit that way.
  std::uint16_t InactivitySeconds = 0;
  std::uint8_t InactivityExpired = 0;
  std::int16_t ClockShown = 0;
  std::int16_t WaitCounter = 0;

  // Screen, output and colour
  std::uint8_t ScreenRows = 25;
  std::uint16_t SavedVideoMode = 0;
  std::uint8_t LocalColour = 0;
  std::uint8_t LocalAnsi = 0;
  std::uint8_t LocalScreenOff = 0;
  std::uint16_t LocalFore = 0;
  std::uint16_t LocalBack = 0;
  std::uint8_t RemoteFore = 0;
  std::uint8_t RemoteBack = 0;
  std::uint8_t InitialFore = 0;
  std::uint8_t InitialBack = 0;
  std::uint8_t StatusFore = 0;
  std::uint8_t StatusBack = 0;
  std::int16_t LineCounter = 0;
  std::uint8_t MorePrompt = 0;
  DoorTextDevice DoorTextFile;

  // Input
  std::uint8_t StuffedKey = 0;
  String255 PendingKeys;
  String255 ReplayText;
  String255 InjectedInput;
  std::uint8_t KeyFromRemote = 0;

  // Status line, sysop keys and exit
  std::uint8_t StatusLine = 0;
  std::uint8_t StatusRedraw = 0;
  std::uint8_t HelpLineShown = 0;
  std::uint8_t ChatActive = 0;
  std::uint8_t ChatHappened = 0;
  std::uint8_t CarrierDropped = 0;
  std::uint8_t TimeExpired = 0;
  std::uint8_t SysopEjected = 0;  // F10 ended the visit
  ExitHandler PreviousExitHandler = nullptr;
  std::uint8_t Multitasker = 0;
  std::uint8_t NetworkSlice = 0;

  // Control file and command line
  std::uint8_t CmdLineDropMode = 0;
  CountedString<2> ControlFileSuffix;
};

// The one instance of the process.
extern DoorSession Door;

}  // namespace doorkit

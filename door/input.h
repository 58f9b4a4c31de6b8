// Keys from the caller and the sysop, and the wait for them.
//
// A key of the caller's is a byte of the line as it stands, or, for an
// escape sequence a terminal sends for one key (cursor, function, Home, End,
// Insert, Delete, PgUp, PgDn), one extended key (door/caller_keys.h). A
// key of the sysop's is what the local keyboard gives (platform/keyboard.h).
// Only the sysop's F1 to F10 are sysop keys; the caller's never are.
#pragma once

#include <cstdint>

std::uint8_t DoorReadKey();
std::uint8_t WaitForKey();
// One key of the caller's, when one is there: the byte, or 0 with the PC
// scan code for an extended key (scan is 0 for a byte).
bool ReadRemoteKey(std::uint8_t& key, std::uint8_t& scan);
bool ReadRemoteKey(std::uint8_t& key);
std::uint8_t ReadLocalKey();
void GiveTimeSlice();

// Hooks the status line and sysop keys fill (door/status_line.h): called by
// the key wait and by the local key read, and while a write waits for a
// stalled line. Empty hooks do nothing.
using StatusLineHook = void (*)();
using SysopKeyHook = void (*)(int functionKey, std::uint8_t& key);
void SetStatusLineHook(StatusLineHook hook);
void SetSysopKeyHook(SysopKeyHook hook);
// A door's own use of the caller's extended keys: called with the scan code
// (72 Up, 80 Down, 75 Left, 77 Right, 71 Home, 79 End, 73 PgUp, 81 PgDn, 82
// Insert, 83 Delete, 59-68 F1-F10, ...) and a key of 0; a key set to
// anything else is what DoorReadKey returns for it. Without a hook, or with
// the key left 0, the extended key answers nothing and the wait goes on.
using RemoteExtendedKeyHook = void (*)(std::uint8_t scan, std::uint8_t& key);
void SetRemoteExtendedKeyHook(RemoteExtendedKeyHook hook);

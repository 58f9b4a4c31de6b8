// SPDX-License-Identifier: MIT
// Keys from the caller and the sysop, and the wait for them.
//
// A key of the caller's is a byte of the line as it stands, or, for an
// escape sequence a terminal sends for one key (cursor, function, Home, End,
// Insert, Delete, PgUp, PgDn), one extended key (door/caller_keys.h). A
// key of the sysop's is what the local keyboard gives (platform/keyboard.h).
// Only the sysop's F1 to F10 are sysop keys; the caller's never are.
#pragma once

#include <cstdint>

namespace doorkit {

// Waits for the next key from the caller or the sysop and returns it: the
// caller's bytes (Enter as 13; a lone ESC as 27 once nothing has followed it
// for 50 ms, or 8 characters' time on a slow line), the sysop's printable
// keys as themselves. A caller's cursor or function key is one extended key,
// which answers nothing unless the door's RemoteExtendedKeyHook (below)
// gives it a key.
// The sysop's F1, F2, F7, F8 and F10 act at once and give no key (a chat
// gives 3 when it ends); other extended keys of the sysop are dropped.
// Keys pushed ahead (PendingKeys, StuffedKey) come first. While it waits,
// the status line is kept and the time limit and INACTIVITY are enforced.
// Ends the program (exit code 0) on a hang-up, when the time is up, on
// F10 or SIGTERM; with Ctrl-C on the sysop's keyboard, exit code 255; in a
// local session with no terminal, fault 100.
std::uint8_t DoorReadKey();
// The wait beneath DoorReadKey: returns the next key of either side, with
// no pushed keys looked at; KeyFromRemote tells whose it was. Ends the
// program as DoorReadKey does.
std::uint8_t WaitForKey();
// Takes a key the caller has sent, if one is there, without waiting:
// returns true with the byte in key, or with 0 in key and the PC scan code
// in scan for an extended key (scan is 0 for a byte); false when there is
// none.
bool ReadRemoteKey(std::uint8_t& key, std::uint8_t& scan);
// The same for a byte: an extended key is taken and gives 0.
bool ReadRemoteKey(std::uint8_t& key);
// Reads a key of the sysop's (waiting for one) and returns it; a function
// key goes to the sysop-key hook and gives what the hook leaves (0 for none).
// Ctrl-C ends the program with exit code 255.
std::uint8_t ReadLocalKey();
// A short pause (a millisecond, less when input comes) that hands queued
// output on and lets the sysop's view be drawn; for loops that wait on
// their own. A hang-up or terminate signal ends the program here.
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

}  // namespace doorkit

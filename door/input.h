// Keys from the caller and the sysop, and the wait for them.
#pragma once

#include <cstdint>

// Waits for the next key from the caller or the sysop and returns it: the
// caller's bytes as their terminal sends them (Enter as 13, an arrow key as
// its ESC sequence, byte by byte), the sysop's printable keys as themselves.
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
// Takes a byte the caller has sent, if one is there, without waiting:
// returns true with it in key, false when there is none.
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
// the key wait and by the local key read. Empty hooks do nothing.
using StatusLineHook = void (*)();
using SysopKeyHook = void (*)(int functionKey, std::uint8_t& key);
void SetStatusLineHook(StatusLineHook hook);
void SetSysopKeyHook(SysopKeyHook hook);

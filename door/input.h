// Keys from the caller and the sysop, and the wait for them.
#pragma once

#include <cstdint>

std::uint8_t DoorReadKey();
std::uint8_t WaitForKey();
bool ReadRemoteKey(std::uint8_t& key);
std::uint8_t ReadLocalKey();
void GiveTimeSlice();

// Hooks the status line and sysop keys fill (door/status_line.h): called by
// the key wait and by the local key read. Empty hooks do nothing.
using StatusLineHook = void (*)();
using SysopKeyHook = void (*)(int functionKey, std::uint8_t& key);
void SetStatusLineHook(StatusLineHook hook);
void SetSysopKeyHook(SysopKeyHook hook);

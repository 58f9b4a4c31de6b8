// The sysop's status line and function keys.
#pragma once

#include <cstdint>

void UpdateStatusLine();
void ToggleHelpLine();
void SysopKey(int functionKey, std::uint8_t& key);
void SysopEject();
// Hooks UpdateStatusLine into the key wait and SysopKey into the local key read.
void InstallStatusLineHooks();

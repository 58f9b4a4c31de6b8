// SPDX-License-Identifier: MIT
// The sysop's status line and function keys.
#pragma once

#include <cstdint>

namespace doorkit {

// Draws the status line (the caller, the door's title and node, the time
// left) as far as it changed; the key wait calls it through its hook. When
// the time is up and the limit is enforced, tells the caller (with
// TimeoutText set) and ends the program with exit code 0.
void UpdateStatusLine();
// F1: shows the function keys on the status line, or takes them away again.
void ToggleHelpLine();
// The sysop's function key n (1-10): F1 help, F2 chat, F7 and F8 five
// minutes more or less, F10 ejects the caller (the notice, then exit code
// 0). Sets key to what the door gets instead: 3 after a chat, else 0.
void SysopKey(int functionKey, std::uint8_t& key);
// Tells the caller the sysop ends the session; F10 then ends the program.
void SysopEject();
// Hooks UpdateStatusLine into the key wait and SysopKey into the local key read.
void InstallStatusLineHooks();

}  // namespace doorkit

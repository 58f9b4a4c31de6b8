// SPDX-License-Identifier: MIT
// The caller's idle time in the key wait. With INACTIVITY set, a caller who
// gives no key for that many seconds hears a bell and reads a warning 30
// seconds before the end, and is then returned to the BBS as after a time-out
// (the visit saved, exit code 0, a record of its own in ERROR.LOG).
#pragma once

#include <cstdint>

namespace doorkit {

// A new idle period begins: the key wait starts.
void InactivityRestart();
// A key was pressed, on either side (an extended key or a function key too,
// once its action is over; a NUL, a telnet command or a terminal's answer is
// no key press): a new idle period begins. True when the warning was out:
// that key answers it, and nothing else.
bool InactivityKeyPress();
// Looks at the idle time: the warning once when 30 seconds are left, the end
// of the visit when none are. Nothing while INACTIVITY is off or the sysop
// chats with the caller.
void InactivityCheck();
// When InactivityCheck has something to do next (a moment of MonotonicMs()),
// kNoDeadline when it has nothing.
std::int64_t InactivityDeadlineMs();

}  // namespace doorkit

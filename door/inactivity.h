// The caller's idle time in the key wait. With INACTIVITY set, a caller who
// gives no key for that many seconds hears a bell and reads a warning 30
// seconds before the end, and is then returned to the BBS as after a time-out
// (the visit saved, exit code 0, a record of its own in ERROR.LOG).
#pragma once

// A new idle period begins: the key wait starts, or input came (the caller's
// bytes, the sysop's keys, a chat).
void InactivityRestart();
// Looks at the idle time: the warning once when 30 seconds are left, the end
// of the visit when none are. Nothing while INACTIVITY is off or the sysop
// chats with the caller.
void InactivityCheck();

// SPDX-License-Identifier: MIT
// The caller's key presses, made of the bytes the line gives: each byte is a
// key as it stands, except that an escape sequence a terminal sends for one
// key (cursor, function, Home, End, Insert, Delete, PgUp, PgDn keys) is one
// press, the PC's extended key of the sysop's keyboard, and that a terminal's
// answer (a position report, device attributes) is no key at all
// (platform/terminal_keys.h has the rules and the table both sides share).
// ESC alone is the Esc key once nothing has followed it for 50 ms, or for
// the time of 8 characters at the line's speed when that is longer.
#pragma once

#include <cstdint>

namespace doorkit {

struct CallerKey {
  bool extended = false;  // an extended key: code is its PC scan code
  std::uint8_t code = 0;  // otherwise the byte
};

// Takes the next key press the line has given, reading the line as far as
// it needs; false when none is complete yet.
bool ReadCallerKey(CallerKey& key);
// Key presses already decoded and not yet taken.
bool CallerKeysQueued();
// When what is unfinished (ESC alone, a sequence begun) ends without more
// bytes: a moment of MonotonicMs(), kNoDeadline when nothing is unfinished.
std::int64_t CallerKeysDeadlineMs();

}  // namespace doorkit

// SPDX-License-Identifier: MIT
// The two halves every door text goes to, with nothing counted or paused:
// the caller's line (while the carrier holds) and the sysop's screen as the
// door shows its text there. The door's writers, the colour sequences and
// the notices of the key wait are built on these.
#pragma once

#include <string_view>

namespace doorkit {

// The text to the caller's line; a lost carrier ends the visit first.
void SendRemote(std::string_view text);
// The text on the sysop's screen: through the local ANSI interpreter when it
// is on; with the local screen turned off only the cursor moves on.
void ShowLocal(std::string_view text);
// With the local screen off the cursor only moves on by the text's length;
// a target past the right edge leaves it where it is.
void SkipLocalText(std::string_view text);
// The caller has gone: a notice on the sysop's screen and an orderly stop.
[[noreturn]] void CarrierLost();

}  // namespace doorkit

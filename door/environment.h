// SPDX-License-Identifier: MIT
// Environment detection: the multitasker, DESQview awareness, RIP, the report.
#pragma once

#include <cstdint>
#include <string_view>

namespace doorkit {

// Notes that no multitasker is there to share time with (Linux shares it);
// every door calls it once at start-up.
void DetectMultitasker();
// Returns 0: there is no DESQview to tell.
std::uint16_t DesqviewAwareOn();
// Does nothing: there is no DESQview to pause for.
void DesqviewPause();
// Asks the caller's terminal whether it speaks RIP (a remote session only)
// and returns true when it answers so; waits at most about two seconds,
// less when the terminal answers the position request first. Ends the
// program through CarrierLost when the caller hangs up meanwhile.
bool DetectRip();
// Shows the multitasker found and, for the FOSSIL and DigiBoard drivers,
// driverText on the sysop's screen.
void ReportEnvironment(std::string_view driverText);

}  // namespace doorkit

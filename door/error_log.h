// SPDX-License-Identifier: MIT
// The error log: a record of a fault or a non-zero exit code in ERROR.LOG and
// on the local screen.
#pragma once

#include <cstdint>
#include <string>

namespace doorkit {

// Writes the record of the end now under way to ERROR.LOG and the sysop's
// screen: a fault with its code, place and cause, or a non-zero exit code
// with its reason; nothing for exit code 0. A log that cannot be written
// turns the exit code into that write's error code. Called by the exit
// handlers; a door does not call it.
void WriteErrorLog();
// The first exit handler the program installs, so that it runs last: an end
// whose record no one has written yet (a fault or a non-zero exit code before
// the module's handler is in place, or in setup) gets it here.
void ErrorLogExitHandler();
// Return the texts of the record: the reason for an exit code ("Carrier
// Lost"), the name of a fault code and a 16-bit value as four hex digits.
std::string ExitReasonText(std::int16_t code);
std::string ErrorCodeText(std::int16_t code);
std::string HexWord(std::uint16_t value);

}  // namespace doorkit

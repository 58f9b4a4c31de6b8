// The error log: a record of a fault or a non-zero exit code in ERROR.LOG and
// on the local screen.
#pragma once

#include <cstdint>
#include <string>

void WriteErrorLog();
// The first exit handler the program installs, so that it runs last: an end
// whose record no one has written yet (a fault or a non-zero exit code before
// the module's handler is in place, or in setup) gets it here.
void ErrorLogExitHandler();
std::string ExitReasonText(std::int16_t code);
std::string ErrorCodeText(std::int16_t code);
std::string HexWord(std::uint16_t value);

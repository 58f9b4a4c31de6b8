// The error log: a record of a fault or a non-zero exit code in ERROR.LOG and
// on the local screen.
#pragma once

#include <cstdint>
#include <string>

void WriteErrorLog();
std::string ExitReasonText(std::int16_t code);
std::string ErrorCodeText(std::int16_t code);
std::string HexWord(std::uint16_t value);

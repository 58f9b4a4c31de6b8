// SPDX-License-Identifier: MIT
// What the board may take off a caller's connection that it hands to a door:
// the telnet commands complete at its start (the client's answers to the
// board's offers), never a key.
#pragma once

#include <cstddef>
#include <string_view>

namespace board {

// The length of the telnet commands complete at the start of bytes: up to
// the first data byte (0xFF doubled among them) or an unfinished command.
std::size_t LeadingTelnetCommands(std::string_view bytes);

}  // namespace board

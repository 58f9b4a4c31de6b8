// SPDX-License-Identifier: MIT
// The door's error report for its set-up: the control file, the switches and
// the drop files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace doorkit {

// Bells, "ERROR: " + text, the lines that say what exactly is wrong, bells, a
// two-second wait; the lines reach the sysop as every start-up message does
// (platform/sysop_message.h). Does not end the program.
void ReportConfigError(std::string_view text, const std::vector<std::string>& cause = {});
// The same report, then an orderly stop.
[[noreturn]] void DoorFatalError(std::string_view text, const std::vector<std::string>& cause = {});
// What a sysop whose board hands over no usable DOOR32 line can do instead.
inline const std::vector<std::string> kStdioLineHint = {
    "Or have the board run the door on its standard input and output instead,",
    "with BBSTYPE DOORSYS and FOSSIL in the node control file."};

}  // namespace doorkit

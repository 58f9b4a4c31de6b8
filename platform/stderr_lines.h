// SPDX-License-Identifier: MIT
// Lines for the sysop on standard error: each as printable UTF-8 text
// (PrintableLine, platform/cp437.h) behind a prefix that names the program,
// all in one write. A stderr nobody reads holds the program up a second at
// most. Whether stderr may be written at all is the caller's to decide
// (StderrIsCallersLine, platform/controlling_terminal.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace doorkit {

// Writes prefix + each of the texts made printable + a line end, to stderr.
void WriteStderrLines(std::string_view prefix, const std::vector<std::string>& texts);
// The same with the program's name and ": " as the prefix (ProgramName,
// platform/program_path.h).
void WriteStderrLine(const std::string& line);

}  // namespace doorkit

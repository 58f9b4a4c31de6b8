// The drop file that tells the door who the caller is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

void ReadDropFile();
// What a sysop whose board hands over no usable DOOR32 line can do instead.
inline const std::vector<std::string> kStdioLineHint = {
    "Or have the board run the door on its standard input and output instead,",
    "with BBSTYPE DOORSYS and FOSSIL in the node control file."};
// The door's error report (ReportConfigError) with the lines that say what
// exactly is wrong, then an orderly stop.
[[noreturn]] void DoorFatalError(std::string_view text, const std::vector<std::string>& cause = {});

// The node control file and the door's command-line switches.
#pragma once

#include <string_view>

void ReadControlFile(std::string_view path);
void ParseDoorSwitches();
void ReportConfigError(std::string_view text);

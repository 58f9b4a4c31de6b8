// The node control file and the door's command-line switches.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Fills Door from the control file at path (with ControlFileSuffix put before
// its extension), falling back to kestra.ctl in the current directory, and
// from the program's switches. Ends the program on a missing file or an
// invalid BBSTYPE or STATUS value.
void ReadControlFile(std::string_view path);
// Applies the program's switches (/B /C /F /H /L /M /N /P /R /U /V /W).
void ParseDoorSwitches();
// The path with the suffix inserted between the file's name and extension.
std::string ControlFilePathWithSuffix(std::string_view path, std::string_view suffix);

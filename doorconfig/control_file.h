// SPDX-License-Identifier: MIT
// The node control file and the door's command-line switches.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "doorkit/doorconfig/door_settings.h"
#include "doorkit/platform/counted_string.h"
#include "doorkit/platform/text_file.h"

namespace doorkit {

// A line of the control file whose keyword is not the kit's, as the door's
// own keyword hook gets it.
struct ControlFileLine {
  String80 Keyword;  // the first word, in capitals
  String80 Value;    // the second word in capitals; a value in double quotes whole
  // Everything after the keyword as written: no blanks around it, no
  // comment, the quotes taken off; full length, so a path keeps its length.
  std::string Rest;
};
// A door's own keywords: called for every line of the control file whose
// keyword the kit does not know, in the order of the file. A value it
// cannot take is refused with InvalidControlValue.
using ControlKeywordHook = void (*)(const ControlFileLine& line);

// Returns the door's settings: the defaults, then the program's switches
// (ParseDoorSwitches), then the control file at path (with the /M suffix
// put before its extension), falling back to kestra.ctl in the current
// directory, then the /L, /F and /H switches' choice of the drop file. The
// kit's keywords are the kit's; every other line goes to doorKeywords when
// given. Shows the drop file's directory on the sysop's screen. Ends the
// program (exit code 0, the reason on the sysop's screen) when neither file
// can be read or a value is invalid (InvalidControlValue); a file that
// fails while it is read is a fault with its code.
DoorSettings ReadControlFile(std::string_view path, ControlKeywordHook doorKeywords = nullptr);
// Returns settings with the control file's lines in text applied over
// them, and then the /L, /F and /H switches' choice; fileName names the
// file in the messages. What ReadControlFile does once it has opened the
// file; it ends the program as that does.
DoorSettings ReadControlText(TextLines& text, std::string_view fileName, DoorSettings settings,
                             ControlKeywordHook doorKeywords = nullptr);
// Reports the control-file line being read as an invalid parameter (the
// file, the line's number and text), with takes saying what the keyword
// takes, and ends the program with exit code 0. For a door's keyword hook.
[[noreturn]] void InvalidControlValue(const std::vector<std::string>& takes);
// Applies the program's switches (/B /C /F /H /L /M /N /P /R /U /V /W) to
// settings; a parameter that names a path is no switch.
void ParseDoorSwitches(DoorSettings& settings);
// Returns the path with the suffix inserted between the file's name and
// extension.
std::string ControlFilePathWithSuffix(std::string_view path, std::string_view suffix);

}  // namespace doorkit

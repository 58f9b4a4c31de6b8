// SPDX-License-Identifier: MIT
// The start of a program on the kit: what every door does first.
#pragma once

#include <string_view>

namespace doorkit {

// Does what every door must do when it starts, before anything else of its
// own, in this order: notes the descriptors the program was started with
// (so that the line a board hands over is told from what the program opens
// later), takes doorName as the program's name in the kit's messages,
// ERROR.LOG records and the sysop's view (ProgramName), ends the program
// through the exit handlers on a hang-up, SIGTERM or SIGINT
// (InstallSignalHandlers), leaves a record in ERROR.LOG when a fatal signal
// ends it (RecordFatalSignals), takes the program's parameters as the door's
// switches (SetDoorArguments), detects the environment (DetectMultitasker),
// selects the default line driver (SerialUseInternal), and installs the exit
// handler that writes the ERROR.LOG record of an unusual end nobody else has
// written (ErrorLogExitHandler). Then the door reads its own command line
// and calls DoorStart. Never ends the program.
void DoorProgramStart(int argc, char** argv, std::string_view doorName);

}  // namespace doorkit

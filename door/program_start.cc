// SPDX-License-Identifier: MIT
#include "doorkit/door/program_start.h"

#include "doorkit/door/environment.h"
#include "doorkit/door/error_log.h"
#include "doorkit/platform/fatal_signal.h"
#include "doorkit/platform/inherited_fds.h"
#include "doorkit/platform/program_path.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/signals.h"
#include "doorkit/serial/transport.h"

namespace doorkit {

void DoorProgramStart(int argc, char** argv, std::string_view doorName) {
  // Before anything opens a file of its own.
  NoteInheritedDescriptors();
  SetProgramName(doorName);
  InstallSignalHandlers();
  RecordFatalSignals();
  SetDoorArguments(argc, argv);
  DetectMultitasker();
  SerialUseInternal();
  InstallExitHandler(ErrorLogExitHandler);
}

}  // namespace doorkit

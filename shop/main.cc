// ZEZERAD: Rahkar's pet shop for KESH.
#include "door/environment.h"
#include "door/error_log.h"
#include "door/session.h"
#include "platform/fatal_signal.h"
#include "platform/inherited_fds.h"
#include "platform/program_path.h"
#include "platform/program_stop.h"
#include "platform/signals.h"
#include "serial/transport.h"
#include "shop/command_line_help.h"
#include "shop/module_main.h"

int main(int argc, char** argv) {
  // Answered before anything else: no signal, file or terminal is touched.
  if (int exitCode = 0; AnswerCommandLine(argc, argv, exitCode)) return exitCode;
  NoteInheritedDescriptors();
  InstallSignalHandlers();
  RecordFatalSignals();
  SetDoorArguments(argc, argv);
  // Before any of the module's own logic, in every run mode: the multitasker
  // and the serial transport's default port table.
  DetectMultitasker();
  SerialUseInternal();
  InstallExitHandler(ErrorLogExitHandler);
  ModuleMain(argc, argv);
}

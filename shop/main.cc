// ZEZERAD: Rahkar's pet shop for KESH.
#include "doorkit/door/environment.h"
#include "doorkit/door/error_log.h"
#include "doorkit/door/session.h"
#include "doorkit/platform/fatal_signal.h"
#include "doorkit/platform/inherited_fds.h"
#include "doorkit/platform/program_path.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/signals.h"
#include "doorkit/serial/transport.h"
#include "shop/command_line_help.h"
#include "shop/module_main.h"

using namespace doorkit;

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

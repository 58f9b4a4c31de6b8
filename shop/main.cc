// SPDX-License-Identifier: MIT
// ZEZERAD: Rahkar's pet shop for KESH.
#include "doorkit/door/program_start.h"
#include "shop/command_line_help.h"
#include "shop/module_main.h"

int main(int argc, char** argv) {
  // Answered before anything else: no signal, file or terminal is touched.
  if (int exitCode = 0; AnswerCommandLine(argc, argv, exitCode)) return exitCode;
  // What every door does first, in every run mode: the descriptors, the
  // signals, the arguments, the multitasker, the serial transport's default
  // and the error log's handler.
  doorkit::DoorProgramStart(argc, argv, "ZEZERAD");
  ModuleMain(argc, argv);
}

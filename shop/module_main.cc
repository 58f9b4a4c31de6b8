// SPDX-License-Identifier: MIT
#include "shop/module_main.h"

#include <string>

#include "doorkit/platform/clock.h"
#include "doorkit/platform/program_path.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/terminal_view.h"
#include "doorkit/platform/text.h"
#include "shop/coded_text.h"
#include "shop/module_state.h"

using namespace doorkit;

void ModuleMain(int argc, char** argv) {
  if (argc < 2) {
    AllowTerminalView();  // no caller: the terminal is the sysop's
    LocalWriteCodedLine("`%The `4Gloamhaven `%Zez Erad!");
    LocalWriteCodedLine("");
    LocalWriteCodedLine("`%You must run this with the CONFIG parameter to configure.");
    LocalWriteCodedLine("Otherwise just run it through KESH.");
    Delay(1000);
    StopProgram(0);
  }
  Module.ModuleDir = ProgramDirectory(argv[0]);
  if (UpperCase(argv[1]) == "CONFIG") SetupMode();
  // KESH's directory as Linux users type it, without its trailing "/",
  // gets one: the names are appended to it. None at all stays the current
  // directory.
  std::string hostDir = argc > 2 ? argv[2] : "";
  if (!hostDir.empty() && hostDir.back() != '/') hostDir += '/';
  SessionStart(argv[1], hostDir.c_str());
}

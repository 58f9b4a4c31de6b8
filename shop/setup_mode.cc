// SPDX-License-Identifier: MIT
// Setup mode: the sysop's local dialogue that enters the shop into KESH's
// module list or takes it out again. Local screen and keyboard only; no door.
#include <climits>
#include <string>

#include "doorkit/platform/console.h"
#include "doorkit/platform/file_ops.h"
#include "doorkit/platform/keyboard.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/sysop_message.h"
#include "doorkit/platform/terminal_view.h"
#include "doorkit/platform/write_as_owner.h"
#include "hostfiles/data_lock.h"
#include "hostfiles/module_list.h"
#include "shop/coded_text.h"
#include "shop/module_main.h"
#include "shop/module_state.h"

using namespace doorkit;

namespace {

// Where KESH lives when the sysop just presses Enter.
constexpr const char* kDefaultHostDir = "/opt/kesh/";
constexpr const char* kPathPrompt = "  `2Please enter your KESH path `0(`$/opt/kesh/`0)`!:`% ";

void MorePauseLocal() {
  LocalWriteCodedLine("`2<`0MORE`2>");
  (void)ReadKey();
}

// Asks until the typed directory holds a module list; leaves it, ending in
// "/", in Module.SetupDir.
void AskForHostDir() {
  for (;;) {
    LocalWriteCodedLine("");
    LocalWriteCoded(kPathPrompt);
    // The name as the file system has it (UTF-8), whatever the PC set holds,
    // as long as a path may be, with the separator still to come.
    std::string typed = ReadKeyboardText(PATH_MAX - 2);
    Module.SetupDir = typed.empty() ? std::string(kDefaultHostDir) : typed;
    LocalWriteCodedLine("");
    LocalWriteCoded("`2Path is...");
    if (Module.SetupDir.back() != '/') Module.SetupDir += '/';
    if (FileExists(ModuleListPath(Module.SetupDir))) {
      LocalWriteCodedLine("`0VERIFIED!");
      return;
    }
    LocalWriteCodedLine("`4INVALID");
    const std::string list = ModuleListPath(Module.SetupDir);
    ConsoleWriteLine("  " + list + " " + WhyNotReadable(list) + ".");
  }
}

// The entry is added; the sysop has what he came for, so setup ends here.
[[noreturn]] void AnnounceInstalled() {
  LocalWriteCodedLine("");
  LocalWriteCodedLine("`%Installed!");
  LocalWriteCodedLine("");
  MorePauseLocal();
  StopProgram(0);
}

void UninstallStep() {
  if (!RemoveEntry(Module.SetupDir)) {
    ConsoleWriteLine("The Zez Erad has not been installed yet!");
    StopProgram(0);
  }
  LocalWriteCodedLine("`%Uninstalled!");
  MorePauseLocal();
}

[[noreturn]] void RemovalMenu() {
  for (;;) {
    ConsoleClearWindow();
    LocalWriteCodedLine("`0(`2U`0)`2ninstall Zez Erad");
    LocalWriteCodedLine("`0(`2Q`0)`2uit CONFIG");
    std::uint8_t key = ReadKey();
    if (key == 'Q' || key == 'q' || key == 255) StopProgram(0);
    if (key == 'U' || key == 'u') UninstallStep();
  }
}

}  // namespace

void SetupMode() {
  SetSysopMessageSource("Setup");
  AllowTerminalView();  // a local dialogue: the terminal is the sysop's
  ConsoleClearWindow();
  LocalWriteCodedLine("`%The `4Gloamhaven`% Zez Erad Setup!");
  LocalWriteCodedLine("");
  AskForHostDir();
  // Run as root, the list is written as the owner of KESH's directory.
  WriteAsOwnerOf(Module.SetupDir);
  if (!InstallEntry(Module.SetupDir, Module.ModuleDir)) AnnounceInstalled();
  RemovalMenu();
}

// SPDX-License-Identifier: MIT
// The program's entry and its three run modes.
#pragma once

[[noreturn]] void ModuleMain(int argc, char** argv);
[[noreturn]] void SetupMode();
[[noreturn]] void SessionStart(const char* nodeArgument, const char* hostDirArgument);
[[noreturn]] void ShopVisit();
void ModuleExitHandler();

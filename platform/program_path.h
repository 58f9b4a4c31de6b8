// SPDX-License-Identifier: MIT
// Where the running program lives, what it is called, and the parameters
// it was started with.
#pragma once

#include <string>
#include <string_view>

namespace doorkit {

// The directory that holds the running executable, without a trailing "/"
// (empty for an executable in "/"), from the system's record of the process
// image; when that cannot be read, from the name it was started under.
std::string ProgramDirectory(const char* startedAs = nullptr);
// The current directory, or "." when it cannot be told.
std::string CurrentDirectory();
// The directory part of a path without the trailing "/": "/a/b/X" gives "/a/b".
std::string DirectoryOfPath(const std::string& path);

// The program's name, as the kit's messages, ERROR.LOG records and the
// sysop's view give it ("Lantern: ...", "Lantern - Node 3 - ..."): set once
// at the start (door/program_start.h), cut to kProgramNameMax characters;
// "door" until then.
constexpr std::size_t kProgramNameMax = 30;
void SetProgramName(std::string_view name);
// Returns the program's name.
std::string_view ProgramName();
// Returns the program's name as a NUL-terminated text that does not move:
// for a signal handler, which may not build a string.
const char* ProgramNameText();

// The program's parameters as the door sees them (its switches, the node's
// first argument): set once at the start (door/program_start.h); tests set
// their own.
void SetDoorArguments(int argc, char** argv);
// Returns the number of parameters, the program's name not counted.
int DoorArgumentCount();
// Returns parameter index (1-based, as ParamStr); "" when there is none.
const char* DoorArgument(int index);

}  // namespace doorkit

// Where the running program lives.
#pragma once

#include <string>

// The directory that holds the running executable, without a trailing "/"
// (empty for an executable in "/"), from the system's record of the process
// image; when that cannot be read, from the name it was started under.
std::string ProgramDirectory(const char* startedAs = nullptr);
// The current directory, or "." when it cannot be told.
std::string CurrentDirectory();
// The directory part of a path without the trailing "/": "/a/b/X" gives "/a/b".
std::string DirectoryOfPath(const std::string& path);

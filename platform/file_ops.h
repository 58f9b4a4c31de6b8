// Existence, exclusive creation and erasure of single files (the lock files
// beside KESH's data files are made of nothing else).
#pragma once

#include <string>

// True when path names an existing file that is not a directory.
bool IsExistingFile(const std::string& path);

enum class CreateResult { Created, AlreadyExists, Failed };
// Creates an empty file in one operation that fails when the name exists.
CreateResult CreateFileExclusive(const std::string& path);

// Erases the file; false when it could not be erased.
bool EraseFile(const std::string& path);

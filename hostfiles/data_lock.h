// The data-file lock: an empty lock file beside the data file.
#pragma once

#include <string>
#include <string_view>

bool FileExists(std::string_view path);
void DeleteIfExists(std::string_view path);
// The data file's path with its last character replaced by "X".
std::string LockName(std::string_view dataPath);
void LockDataFile(std::string_view dataPath, bool mustExist);
void UnlockDataFile(std::string_view dataPath);

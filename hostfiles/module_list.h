// KESH's module list 3rdparty.dat and the shop's entry in it.
#pragma once

#include <string>

// Adds the entry when missing; true when it was already there.
bool InstallEntry(const std::string& setupDir, const std::string& moduleDir);
// Removes the entry, or stops the program when there is none.
void RemoveEntry(const std::string& setupDir);

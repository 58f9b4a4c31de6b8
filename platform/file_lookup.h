// SPDX-License-Identifier: MIT
// Finding the files whose names the system spells in a fixed case.
// The name is tried exactly first; when that does not exist, the directory is
// searched for an entry whose name matches ignoring letter case. Files that
// are created keep the system's spelling.
#pragma once

#include <string>
#include <string_view>

namespace doorkit {

// dir is empty (the current directory) or ends in "/".
// Returns dir + the name as found, or dir + name when nothing matches.
std::string LookupFile(std::string_view dir, std::string_view name);
// The same for a full path: the part behind the last "/" is the name.
std::string LookupPath(std::string_view path);

}  // namespace doorkit

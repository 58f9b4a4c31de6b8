// SPDX-License-Identifier: MIT
#include "doorkit/platform/file_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>

namespace doorkit {

namespace {

// Resolves a name to an existing directory entry, preferring the exact spelling and otherwise
// scanning the directory with a comparison that folds only A to Z. LookupPath splits a path and
// hands both parts to LookupFile.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string LookupFile(std::string_view dir, std::string_view name) {
  std::string exact = std::string(dir) + std::string(name);
  struct stat st {};
  // lstat also accepts a link whose target is missing.
  if (::lstat(exact.c_str(), &st) == 0) return exact;
  std::string where = dir.empty() ? std::string(".") : std::string(dir);
  DIR* d = ::opendir(where.c_str());
  if (d == nullptr) return exact;
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (SameIgnoringCase(e->d_name, name)) {
      found = e->d_name;
      // The first match in readdir order wins.
      break;
    }
  }
  ::closedir(d);
  // Prefixed with dir, not where, so no "./" appears.
  return found.empty() ? exact : std::string(dir) + found;
}

std::string LookupPath(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return LookupFile("", path);
  // The slash stays with the directory: "/a/B" becomes "/a/" and "B".
  return LookupFile(path.substr(0, slash + 1), path.substr(slash + 1));
}

}  // namespace doorkit

// SPDX-License-Identifier: MIT
// KESH's module list on arbitrary bytes: installing the shop's entry and
// removing it again must keep every other line exactly, whatever the file
// holds (any line ends, NULs, Ctrl-Z, endless lines, entries of its own).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "hostfiles/module_list.h"

using namespace doorkit;

namespace {

bool Marked(const std::vector<std::string>& lines) {
  for (const auto& l : lines)
    if (l.find(kModuleEntryMark) != std::string::npos) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzResetPlatform();
  FuzzClearDir();
  const std::string dir = FuzzDir();
  const std::string path = dir + "3rdparty.dat";
  FuzzWriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));

  FuzzRunStopping([&] {
    const std::vector<std::string> before = ReadModuleList(path);
    const bool had = Marked(before);
    const bool already = InstallEntry(dir, "/opt/zezerad");
    if (already != had) std::abort();
    std::vector<std::string> after = ReadModuleList(path);
    if (already) {
      if (after != before) std::abort();  // an installed entry leaves the file alone
      return;
    }
    // The old lines, then the two lines of the entry.
    if (after.size() != before.size() + 2) std::abort();
    for (std::size_t i = 0; i < before.size(); ++i)
      if (after[i] != before[i]) std::abort();
    if (after[before.size()] != ModuleEntryCommand(dir, "/opt/zezerad")) std::abort();
    if (after[before.size() + 1] != kModuleEntryTitle) std::abort();
    // Removing it gives back the old lines.
    if (!RemoveEntry(dir)) std::abort();
    if (ReadModuleList(path) != before) std::abort();
  });
  return 0;
}

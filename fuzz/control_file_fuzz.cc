// SPDX-License-Identifier: MIT
// The node control file and the door's command-line switches on arbitrary
// bytes: the part before the first NUL is the command line (blank-separated
// parameters after the node and KESH's directory), the rest the control file.
// What the reader accepts must be settings the door can run on. The file is
// read from memory, as the reader takes it once it is open.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/doorconfig/control_file.h"
#include "fuzz/fuzz_support.h"

using namespace doorkit;

namespace {

int gHookCalls = 0;
void CountDoorKeyword(const ControlFileLine& line) {
  ++gHookCalls;
  if (line.Keyword.empty()) std::abort();  // only a line with a word reaches the hook
}

bool ValidBbsType(std::uint8_t t) { return t <= 15 && t != 2; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzResetReaders();
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::size_t cut = in.find('\0');
  std::string_view commandLine = in.substr(0, cut);
  std::string_view file = cut == std::string_view::npos ? std::string_view() : in.substr(cut + 1);

  // The program's parameters as main would hand them over.
  std::vector<std::string> params = {"ZEZERAD", "1", FuzzDir()};
  std::size_t start = 0;
  while (start < commandLine.size() && params.size() < 32) {
    std::size_t end = commandLine.find(' ', start);
    if (end == std::string_view::npos) end = commandLine.size();
    if (end > start) params.emplace_back(commandLine.substr(start, end - start));
    start = end + 1;
  }
  std::vector<char*> argv;
  for (auto& p : params) argv.push_back(p.data());
  argv.push_back(nullptr);
  SetDoorArguments(static_cast<int>(params.size()), argv.data());

  gHookCalls = 0;
  DoorSettings settings;
  const bool stopped = FuzzRunStopping([&] {
    ParseDoorSwitches(settings);
    TextLines text = TextLinesFrom(file);
    settings = ReadControlText(text, "node1.dat", settings, CountDoorKeyword);
  });
  if (stopped) return 0;

  if (!ValidBbsType(settings.BbsType)) std::abort();
  if (settings.StatusLine > 1) std::abort();
  // The drop path, however long, ends in "/".
  const std::string& drop = settings.DropFilePath;
  if (!drop.empty() && drop.back() != '/') std::abort();
  return 0;
}

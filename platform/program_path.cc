// SPDX-License-Identifier: MIT
#include "doorkit/platform/program_path.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace doorkit {

// Finds where the program runs from and holds its name and parameters in static storage. Both
// paths ProgramDirectory can obtain are cut here: "/door" gives an empty string, as does a path
// with no slash. Until the setters run, readers get "door" and no parameters.
std::string DirectoryOfPath(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return path.substr(0, slash);
}

std::string ProgramDirectory(const char* startedAs) {
  char buf[PATH_MAX + 1];
  ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
  // readlink() adds no NUL, so the length it returns bounds the text.
  if (n > 0) return DirectoryOfPath(std::string(buf, static_cast<std::size_t>(n)));
  if (startedAs != nullptr) {
    if (char* real = ::realpath(startedAs, nullptr)) {
      std::string path(real);
      std::free(real);
      return DirectoryOfPath(path);
    }
  }
  return std::string();
}

std::string CurrentDirectory() {
  char buf[PATH_MAX + 1];
  if (::getcwd(buf, sizeof buf) == nullptr) return ".";
  return buf;
}

namespace {
std::vector<std::string> gArguments;
char gProgramName[kProgramNameMax + 1] = "door";
}  // namespace

void SetProgramName(std::string_view name) {
  // A 40-character name keeps its first 30, and the NUL lands in gProgramName[30], the last
  // element.
  const std::size_t n = name.size() < kProgramNameMax ? name.size() : kProgramNameMax;
  std::memcpy(gProgramName, name.data(), n);
  gProgramName[n] = '\0';
}

std::string_view ProgramName() { return gProgramName; }

const char* ProgramNameText() { return gProgramName; }

void SetDoorArguments(int argc, char** argv) {
  gArguments.clear();
  for (int i = 1; i < argc; ++i) gArguments.emplace_back(argv[i]);
}

int DoorArgumentCount() { return static_cast<int>(gArguments.size()); }

// Parameter 1 is element 0; the pointer holds until SetDoorArguments is called again.
const char* DoorArgument(int index) {
  if (index < 1 || index > static_cast<int>(gArguments.size())) return "";
  return gArguments[static_cast<std::size_t>(index - 1)].c_str();
}

}  // namespace doorkit

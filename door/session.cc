/*
 * Defines the one door record and keeps a copy of the parameters; an index outside 1 to the count
 * reads as an empty text.
 */
#include "door/session.h"

#include <string>
#include <vector>

DoorSession Door;

namespace {
std::vector<std::string> gArguments;
}

void SetDoorArguments(int argc, char** argv) {
  gArguments.clear();
  for (int i = 1; i < argc; ++i) gArguments.emplace_back(argv[i]);
}

int DoorArgumentCount() { return static_cast<int>(gArguments.size()); }

const char* DoorArgument(int index) {
  if (index < 1 || index > static_cast<int>(gArguments.size())) return "";
  return gArguments[static_cast<std::size_t>(index - 1)].c_str();
}

// SPDX-License-Identifier: MIT
// ZEZERAD as a sysop runs it, which also writes the in-memory screen to a
// file each time the sysop's view is about to draw it: the end-to-end tests
// compare what the terminal shows with the screen it was drawn from.
//
//   zz_screen_dump DUMPFILE ZEZERAD-ARGUMENTS...
//
// The file (replaced whole by a rename) holds the 25 rows of 80 cells as a
// character and an attribute byte each, then the cursor's column, row and
// visibility; it is written again only when the screen changed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "doorkit/door/program_start.h"
#include "doorkit/platform/before_wait.h"
#include "doorkit/platform/console.h"
#include "shop/module_main.h"

using namespace doorkit;

namespace {

std::string gDumpFile;
std::uint64_t gDumped = ~std::uint64_t{0};

void DumpScreen() {
  const TextScreen& s = LocalScreen();
  if (s.generation == gDumped) return;
  gDumped = s.generation;
  std::string bytes;
  for (const auto& row : s.cells)
    for (const ScreenCell& cell : row) {
      bytes += static_cast<char>(cell.ch);
      bytes += static_cast<char>(cell.attr);
    }
  bytes += static_cast<char>(s.cursorX);
  bytes += static_cast<char>(s.cursorY);
  bytes += static_cast<char>(s.cursorVisible ? 1 : 0);
  const std::string next = gDumpFile + ".new";
  if (FILE* f = std::fopen(next.c_str(), "wb")) {
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) == 0 && written) std::rename(next.c_str(), gDumpFile.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DUMPFILE ZEZERAD-ARGUMENTS...\n", argv[0]);
    return 2;
  }
  gDumpFile = argv[1];
  argv[1] = argv[0];
  --argc;
  ++argv;
  // Added before the view's own hook: the screen is written just before it
  // is drawn, with nothing in between that could change it.
  AddBeforeWaitHook(DumpScreen, BeforeWaitStage::Draw);
  DoorProgramStart(argc, argv, "ZEZERAD");
  ModuleMain(argc, argv);
}

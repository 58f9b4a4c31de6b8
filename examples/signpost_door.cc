// SPDX-License-Identifier: MIT
// The Signpost: a door whose menu the caller walks with the cursor keys.
// Up and Down move the bar, Enter takes the place it is on, a digit takes
// that place at once; a terminal without cursor keys has the digits, or the
// WordStar keys Ctrl-E and Ctrl-X, which are the same keys to the door. The
// menu is drawn with cursor moves, for callers with ANSI.
//
//   signpost_door <control-file>
//
// The control file is the kit's node control file; a board in a box
// (zezerad-local-board) runs the door for a telnet caller on this machine.
#include <cstdint>
#include <cstdio>
#include <string>

#include <doorkit/door/colour.h>
#include <doorkit/door/input.h>
#include <doorkit/door/output.h>
#include <doorkit/door/program_start.h>
#include <doorkit/door/session.h>
#include <doorkit/door/start.h>
#include <doorkit/platform/program_stop.h>

using namespace doorkit;

namespace {

// What the menu's keys are to the door. The caller's cursor keys arrive as
// extended keys with their PC scan codes; the hook below turns Up and Down
// into these bytes, which are also what Ctrl-E and Ctrl-X send.
constexpr std::uint8_t kUp = 5;     // Ctrl-E
constexpr std::uint8_t kDown = 24;  // Ctrl-X
constexpr std::uint8_t kScanUp = 72, kScanDown = 80;

void CursorKeys(std::uint8_t scan, std::uint8_t& key) {
  if (scan == kScanUp) key = kUp;
  if (scan == kScanDown) key = kDown;
  // Any other extended key stays 0: DoorReadKey passes it over.
}

struct Place {
  const char* name;
  const char* saying;
};
constexpr Place kPlaces[] = {
    {"The notice board", "Someone has pinned up a drawing of a very large cat."},
    {"The well", "You drop a coin. It takes a long time to land."},
    {"The old mill", "The wheel turns, though the stream has run dry."},
    {"Back to the board", nullptr},
};
constexpr int kCount = static_cast<int>(sizeof kPlaces / sizeof kPlaces[0]);
constexpr int kFirstRow = 4;  // the menu's first row on the screen
constexpr int kSayingRow = kFirstRow + kCount + 1;

// One line of the menu, with the bar on it when it is the chosen one.
void DrawPlace(int index, bool chosen) {
  DoorGotoXY(3, kFirstRow + index);
  if (chosen) {
    DoorSetColour(0, 7);  // black on grey: the bar
  } else {
    DoorSetColour(7, 0);
  }
  std::string line = " " + std::to_string(index + 1) + ". " + kPlaces[index].name;
  line.resize(30, ' ');
  DoorWrite(line);
  DoorSetColour(7, 0);
}

void Say(const std::string& text) {
  DoorGotoXY(1, kSayingRow);
  DoorClearToEol();
  DoorSetForeground(11);
  DoorWrite(text);
  DoorSetForeground(7);
}

}  // namespace

int main(int argc, char** argv) {
  DoorProgramStart(argc, argv, "Signpost");
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <control-file>\n", argv[0]);
    return 2;
  }
  DoorStart(argv[1]);
  Door.DoorTitle = "The Signpost";
  SetRemoteExtendedKeyHook(CursorKeys);

  DoorClearScreen();
  DoorSetForeground(14);
  DoorWriteLine("Where will you go, " + Door.FirstName.str() + "?");
  DoorSetForeground(7);
  DoorWriteLine("Up and Down move, Enter goes; or press a number.");
  int chosen = 0;
  for (int i = 0; i < kCount; ++i) DrawPlace(i, i == chosen);
  for (;;) {
    const std::uint8_t key = DoorReadKey();
    int next = chosen;
    if (key == kUp) next = (chosen + kCount - 1) % kCount;
    if (key == kDown) next = (chosen + 1) % kCount;
    if (key >= '1' && key < '1' + kCount) next = key - '1';
    if (next != chosen) {
      DrawPlace(chosen, false);
      DrawPlace(next, true);
      chosen = next;
    }
    if (key != '\r' && !(key >= '1' && key < '1' + kCount)) continue;
    if (kPlaces[chosen].saying == nullptr) {
      Say("The signpost creaks as you leave.");
      DoorWriteLine("");
      StopProgram(0);  // the kit's exit handlers release the line
    }
    Say(kPlaces[chosen].saying);
  }
}

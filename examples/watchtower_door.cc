// SPDX-License-Identifier: MIT
// The Watchtower: a door that keeps the sysop in the picture. The status
// line at the bottom of the sysop's screen names the caller, the door and
// the time left; the caller can page the sysop into a chat; the door gives
// each visit at most ten minutes, which the sysop's F7 and F8 lengthen and
// shorten; and however the visit ends (the caller leaves, hangs up, the time
// runs out, the sysop's F10), the door's own exit handler notes it in
// watchtower.log.
//
//   watchtower_door <control-file>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include <doorkit/door/colour.h>
#include <doorkit/door/input.h>
#include <doorkit/door/output.h>
#include <doorkit/door/program_start.h>
#include <doorkit/door/session.h>
#include <doorkit/door/session_clock.h>
#include <doorkit/door/start.h>
#include <doorkit/door/status_line.h>
#include <doorkit/platform/program_stop.h>

using namespace doorkit;

namespace {

constexpr std::int16_t kMostMinutes = 10;

// How the visit ended, from the flags the kit leaves in Door.
const char* HowItEnded() {
  if (Door.CarrierDropped) return "the caller hung up";
  if (Door.TimeExpired) return "the time ran out";
  if (Door.SysopEjected) return "the sysop ended it";
  if (Door.InactivityExpired) return "no key for too long";
  return "the caller left";
}

// Runs first on every end, then hands on to the kit's handler, which
// releases the line and puts the sysop's screen back.
ExitHandler gKitHandler = nullptr;
void NoteTheVisit() {
  InstallExitHandler(gKitHandler);
  std::ofstream("watchtower.log", std::ios::app)
      << Door.FirstName.str() << " " << Door.LastName.str() << ": " << HowItEnded() << "\n";
}

void ShowMenu() {
  DoorWriteLine("");
  DoorSetForeground(11);
  DoorWriteLine("  [P] page the sysop   [T] time left   [Q] climb down");
  DoorSetForeground(7);
  DoorWrite("The wind howls. Your choice: ");
}

}  // namespace

int main(int argc, char** argv) {
  DoorProgramStart(argc, argv, "Watchtower");
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <control-file>\n", argv[0]);
    return 2;
  }
  DoorStart(argv[1]);
  // The status line: the door's title between the caller and the clock, in
  // white on red.
  Door.DoorTitle = "The Watchtower";
  Door.StatusFore = 15;
  Door.StatusBack = 4;
  // The time limit: the kit ends the visit when it is over, telling the
  // caller "(*** Time limit exceeded ***)" when TimeoutText is set.
  Door.TimeoutText = "timeout";
  if (Door.MinutesAllowed > kMostMinutes) Door.MinutesAllowed = kMostMinutes;
  gKitHandler = InstalledExitHandler();
  InstallExitHandler(NoteTheVisit);

  DoorClearScreen();
  DoorSetForeground(15);
  DoorWriteLine("You climb the stairs of the watchtower, " + Door.FirstName.str() + ".");
  for (;;) {
    ShowMenu();
    const std::uint8_t key = DoorReadKey();
    DoorWriteLine("");
    switch (key) {
      case 'p': case 'P': {
        DoorWriteLine("You ring the bell for the sysop...");
        // What the sysop's F2 does: a chat on both screens until the
        // sysop's Esc (nothing when one is on already).
        std::uint8_t after = 0;
        SysopKey(2, after);
        DoorWriteLine("The sysop goes back down the stairs.");
        break;
      }
      case 't': case 'T':
        DoorWriteLine("The watch ends in " + std::to_string(MinutesLeft()) + " minutes.");
        break;
      case 'q': case 'Q':
        DoorWriteLine("You climb down again.");
        StopProgram(0);
      default:
        DoorWriteLine("Only the wind answers.");
        break;
    }
  }
}

// SPDX-License-Identifier: MIT
// The Lantern: a small door written on ZEZERAD's door kit. It greets the
// caller, asks a question, and offers a menu until the caller leaves or the
// time runs out. The kit does the rest: the drop file, the caller's line
// (serial, the board's standard input and output, or a DOOR32 socket), the
// sysop's screen with the status line and the function keys, carrier loss
// and the terminal put back as it was.
//
//   lantern_door <control-file>
//
// The control file is the kit's node control file (BBSTYPE, BBSDROP, FOSSIL,
// ...); BBSTYPE LOCAL gives a local logon at this terminal.
#include <cstdint>
#include <cstdio>
#include <string>

#include <doorkit/door/colour.h>
#include <doorkit/door/input.h>
#include <doorkit/door/output.h>
#include <doorkit/door/program_start.h>
#include <doorkit/door/session.h>
#include <doorkit/door/session_clock.h>
#include <doorkit/door/start.h>
#include <doorkit/platform/program_stop.h>

using namespace doorkit;

namespace {

// The door's own limit on a visit, below whatever the board allows.
constexpr std::int16_t kMostMinutes = 15;

// Colours are the PC's 16: 0 black ... 7 light grey, 8-15 the bright ones.
constexpr int kBrightWhite = 15, kYellow = 14, kLightCyan = 11, kLightGreen = 10, kGrey = 7, kBlue = 1;

// Reads a line of up to `most` characters with echo; Backspace takes one back.
std::string ReadLine(std::size_t most) {
  std::string line;
  for (;;) {
    std::uint8_t key = DoorReadKey();
    if (key == '\r' || key == '\n') break;
    if ((key == 8 || key == 127) && !line.empty()) {
      line.pop_back();
      DoorWrite("\b \b");
    } else if (key >= 32 && key != 127 && line.size() < most) {
      line.push_back(static_cast<char>(key));
      DoorWrite(std::string(1, static_cast<char>(key)));
    }
  }
  DoorWriteLine("");
  return line;
}

void ShowMenu() {
  DoorSetColour(kYellow, kBlue);
  DoorWrite(" The Lantern ");
  DoorSetColour(kGrey, 0);
  DoorWriteLine("");
  DoorWriteLine("");
  DoorSetForeground(kLightCyan);
  DoorWriteLine("  [C] the colours   [T] time left   [Q] leave");
  DoorSetForeground(kGrey);
  DoorWrite("Your choice: ");
}

void ShowColours() {
  DoorWriteLine("");
  for (int colour = 1; colour <= 15; ++colour) {
    DoorSetForeground(colour);
    DoorWrite(" " + std::to_string(colour));
  }
  DoorSetForeground(kGrey);
  DoorWriteLine("");
}

}  // namespace

int main(int argc, char** argv) {
  // What every door on the kit does first (door/program_start.h): the
  // board's descriptors, the signals (a hang-up ends the session through
  // the exit handlers), the parameters, the line's default driver, the
  // error log; "Lantern" names the door in the sysop's messages.
  DoorProgramStart(argc, argv, "Lantern");
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <control-file>\n", argv[0]);
    return 2;
  }

  // Reads the control file and the drop file, opens the caller's line and
  // takes over the sysop's screen. Stops the program (exit code 0, the reason
  // on the sysop's screen) when a file is missing or the line does not open.
  DoorStart(argv[1]);
  Door.DoorTitle = "The Lantern";
  Door.StatusFore = kYellow;
  Door.StatusBack = kBlue;
  // Any text here has the caller told "(*** Time limit exceeded ***)" when
  // the time is up; the kit then ends the session (exit code 0).
  Door.TimeoutText = "timeout";
  if (Door.MinutesAllowed > kMostMinutes) Door.MinutesAllowed = kMostMinutes;

  DoorClearScreen();
  DoorSetForeground(kBrightWhite);
  DoorWriteLine("Welcome to the Lantern, " + Door.FirstName.str() + "!");
  DoorSetForeground(kGrey);
  DoorWrite("What brings you here tonight? ");
  DoorSetForeground(kLightGreen);
  std::string errand = ReadLine(40);
  DoorSetForeground(kGrey);
  DoorWriteLine(errand.empty() ? "Nothing at all? Sit down anyway." : "\"" + errand + "\" - a fine reason.");

  for (;;) {
    DoorWriteLine("");
    ShowMenu();
    std::uint8_t key = DoorReadKey();
    DoorWriteLine("");
    switch (key) {
      case 'c': case 'C':
        ShowColours();
        break;
      case 't': case 'T':
        DoorWriteLine("You have " + std::to_string(MinutesLeft()) + " minutes left.");
        break;
      case 'q': case 'Q':
        DoorWriteLine("The door closes behind you.");
        // The exit handlers release the line and restore the sysop's screen.
        StopProgram(0);
      default:
        DoorWriteLine("The innkeeper shrugs.");
        break;
    }
  }
}

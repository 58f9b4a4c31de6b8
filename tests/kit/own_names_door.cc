// SPDX-License-Identifier: MIT
// A door with names of its own that the kit once exported globally:
// KeyPressed, Delay and Line. Built by the install test with every
// installed header of the kit included first (-include) and linked against
// the installed library, it compiles, links and runs: the kit's names are
// in their namespace, and a door's own are its own.
#include <cstdio>

bool KeyPressed() { return false; }
void Delay(int milliseconds) { std::printf("the door's own delay of %d ms\n", milliseconds); }
int Line() { return 7; }

int main(int argc, char** argv) {
  doorkit::DoorProgramStart(argc, argv, "Own Names");
  doorkit::Delay(1);  // the kit's
  Delay(1);           // the door's
  return !KeyPressed() && Line() == 7 && doorkit::DoorArgumentCount() == argc - 1 ? 0 : 1;
}

// SPDX-License-Identifier: MIT
// The descriptors the program was started with. A board hands the door its
// line as descriptors (standard input and output, or the number in a
// DOOR32.SYS); one the board did not in fact pass on must be told apart from
// one the program opened itself under the same number.
#pragma once

namespace doorkit {

// Notes which descriptors are open, before the program opens any of its own.
// A closed standard descriptor (0, 1 or 2) is then filled with /dev/null, so
// that no file the program opens later takes its number and is taken for the
// caller's line or written to as stderr.
void NoteInheritedDescriptors();
// True when fd was open when the program started; true for every descriptor
// when the start was not noted (tests).
bool WasInherited(int fd);
// True when fd was handed over and is a stream socket connected to a peer:
// the caller's connection, as a board passes it on.
bool IsCallersSocket(int fd);

}  // namespace doorkit

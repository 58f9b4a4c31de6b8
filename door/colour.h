// SPDX-License-Identifier: MIT
// Colour and cursor sequences: the shortest ANSI sequence to the caller, the
// same change on the local screen.
#pragma once

namespace doorkit {

void DoorSetForeground(int colour);  // 0-31
void DoorSetBackground(int colour);  // 0-7
// Both colours at once in one sequence (fore 0-31, back 0-7); values out of
// range change nothing, nor do the colours already set.
void DoorSetColour(int fore, int back);
// Moves the cursor to column, row (1-based) on both screens; the line count
// of the <More> pause starts again from that row.
void DoorGotoXY(int column, int row);
// The colours of the sysop's screen alone (kept also when it shows no
// colour).
void SetLocalFore(int colour);
void SetLocalBack(int colour);

}  // namespace doorkit

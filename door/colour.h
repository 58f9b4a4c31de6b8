// Colour and cursor sequences: the shortest ANSI sequence to the caller, the
// same change on the local screen.
#pragma once

void DoorSetForeground(int colour);  // 0-31
void DoorSetBackground(int colour);  // 0-7
void DoorSetColour(int fore, int back);
void DoorGotoXY(int column, int row);
void SetLocalFore(int colour);
void SetLocalBack(int colour);

// SPDX-License-Identifier: MIT
// The sysop's chat with the caller.
#pragma once

namespace doorkit {

// The sysop's chat (F2): a split screen where both sides type, the sysop's
// keys in light cyan, the caller's in yellow, with word wrap; Esc ends it.
// Ends the program as any key wait does (a hang-up, the time limit).
void SysopChat();
// The chat's line break: at the bottom of the chat area the upper half is
// cleared and typing goes on at its top; flag 1 also starts a new line.
void ChatLineBreak(int flag);
// Clears rows firstRow to lastRow from column to the right edge, on the
// caller's screen and the sysop's.
void ClearRows(int column, int firstRow, int lastRow);

}  // namespace doorkit

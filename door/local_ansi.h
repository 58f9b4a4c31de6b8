// SPDX-License-Identifier: MIT
// The local display: ANSI sequences in door texts interpreted onto the local
// screen, and the local cursor's shape.
#pragma once

#include <string_view>

namespace doorkit {

// Shows the text on the local screen, acting on the escape sequences in it.
// The interpreter keeps its state between calls, so a sequence may be split
// over several texts. Only ever changes cells, cursor and colours of the
// local screen model: no byte of the text reaches the sysop's terminal as is.
void LocalWriteAnsi(std::string_view text);
// Collecting off, the collected text emptied, bold and blink off.
void LocalAnsiReset();
// 3: an adapter of the EGA class or better in colour.
int VideoAdapterType();
// Scan lines per character cell (16).
int CharacterHeight();
// Hide or show the cursor on the sysop's screen.
void CursorHide();
void CursorShow();

}  // namespace doorkit

// SPDX-License-Identifier: MIT
// The coded-text writers through the door: the caller and the local screen
// get the same text, a colour code becoming a foreground change.
#include <string_view>

#include "doorkit/door/colour.h"
#include "doorkit/door/input.h"
#include "doorkit/door/output.h"
#include "doorkit/platform/counted_string.h"
#include "shop/coded_text.h"

using namespace doorkit;

namespace {

std::string_view Counted(std::string_view text) { return text.substr(0, String255::kMax); }

void WritePiece(std::string_view piece) { DoorWrite(piece); }
void SetColour(int colour) { DoorSetForeground(colour); }

}  // namespace

void WriteCodedLine(std::string_view text) {
  ApplyCodedText(Counted(text), WritePiece, SetColour, [](std::string_view rest) { DoorWriteLine(rest); });
}

void WriteCoded(std::string_view text) {
  ApplyCodedText(Counted(text), WritePiece, SetColour, WritePiece);
}

// The prompt stays and the line is not ended: the screen that follows
// begins by clearing it.
void MorePause() {
  WriteCoded("`0<`2MORE`0>");
  (void)DoorReadKey();
}

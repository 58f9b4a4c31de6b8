// SPDX-License-Identifier: MIT
// KESH's colour codes: a backtick and one code character select a colour.
#pragma once

#include <string>
#include <string_view>

// The colour of a code character, or -1 when it is not one.
int ColourOfCode(char code);
// Applies the coded-text rule with three actions: write a piece, set a colour,
// finish (lineEnd tells which finish).
template <typename Write, typename SetColour, typename Finish>
void ApplyCodedText(std::string_view text, Write write, SetColour setColour, Finish finish) {
  std::string_view rest = text;
  for (;;) {
    std::size_t tick = rest.find('`');
    if (tick == std::string_view::npos) break;
    write(rest.substr(0, tick));
    if (tick + 1 < rest.size()) {
      int colour = ColourOfCode(rest[tick + 1]);
      if (colour >= 0) setColour(colour);
      rest.remove_prefix(tick + 2);
    } else {
      rest.remove_prefix(tick + 1);
    }
  }
  finish(rest);
}

void LocalWriteCodedLine(std::string_view text);
void LocalWriteCoded(std::string_view text);
std::string StripColourCodes(std::string_view text);

// Through the door (caller and local screen).
void WriteCodedLine(std::string_view text);
void WriteCoded(std::string_view text);
void MorePause();

// SPDX-License-Identifier: MIT
#include "shop/coded_text.h"

#include "doorkit/platform/console.h"

using namespace doorkit;

// Turns backtick colour codes into console colours, or removes them from a text. A code character
// that gives -1 sets no colour, yet ApplyCodedText still swallows it with its backtick. The two
// local writers pass the same console actions and differ only in whether the last piece ends the
// line.
int ColourOfCode(char code) {
  switch (code) {
    case '1': return 1;
    case '2': return 2;
    case '3': return 3;
    case '4': return 4;
    case '5': return 5;
    case '6': return 6;
    case '7': return 7;
    case '8': return 8;
    case '9': return 9;
    case '0': return 10;
    case '!': return 11;
    case '@': return 12;
    case '#': return 13;
    case '$': return 14;
    case '%': return 15;
    default: return -1;
  }
}

std::string StripColourCodes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lone backtick at the end goes too: i steps past the size and the loop stops.
    if (text[i] == '`') {
      ++i;  // the character after the backtick goes with it
      continue;
    }
    out += text[i];
  }
  return out;
}

// The local writers: the local screen only, no door involved.
void LocalWriteCodedLine(std::string_view text) {
  ApplyCodedText(
      text, [](std::string_view piece) { ConsoleWrite(piece); },
      [](int colour) { ConsoleSetForeground(colour); }, [](std::string_view rest) { ConsoleWriteLine(rest); });
}

void LocalWriteCoded(std::string_view text) {
  ApplyCodedText(
      text, [](std::string_view piece) { ConsoleWrite(piece); },
      [](int colour) { ConsoleSetForeground(colour); },
      [](std::string_view rest) { ConsoleWrite(rest); });
}

// What the in-memory console shows, in the forms the tests compare: rows
// without their trailing blanks, the screen as lines, and the colours of a
// cell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"

namespace support {

inline std::string TrimRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Row `row` (1-25) without its trailing blanks.
inline std::string Row(int row) { return TrimRight(ConsoleRowText(row)); }

// The rows up to the last one with text, trailing blanks cut.
inline std::vector<std::string> ScreenLines() {
  std::vector<std::string> rows;
  for (int r = 1; r <= 25; ++r) rows.push_back(Row(r));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// True when some row shows the text.
inline bool ScreenShows(const std::string& text) {
  for (int r = 1; r <= 25; ++r)
    if (ConsoleRowText(r).find(text) != std::string::npos) return true;
  return false;
}

// The attribute and foreground (0-15) of the cell at column, row (1-based).
inline std::uint8_t AttrAt(int column, int row) { return LocalScreen().cells[row - 1][column - 1].attr; }
inline int ForegroundAt(int column, int row) { return AttrAt(column, row) & 0x0F; }

}  // namespace support

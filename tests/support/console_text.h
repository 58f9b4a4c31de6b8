// SPDX-License-Identifier: MIT
// What the in-memory console shows, in the forms the tests compare: rows
// without their trailing blanks, the screen as lines or as one text read
// across the wraps, and the colours of a cell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "doorkit/platform/console.h"

namespace support {

inline std::string TrimRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Row `row` (1-25) without its trailing blanks.
inline std::string Row(int row) { return TrimRight(doorkit::ConsoleRowText(row)); }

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
    if (doorkit::ConsoleRowText(r).find(text) != std::string::npos) return true;
  return false;
}

// The whole screen as one text, row after row at full width: where the
// console wrapped a line at the last column, its text runs on unbroken.
inline std::string ScreenText() {
  std::string all;
  for (int r = 1; r <= 25; ++r) all += doorkit::ConsoleRowText(r);
  return all;
}
// True when the text is on the screen, read across the wraps (a message
// naming a long path, say, runs over the end of a row).
inline bool ScreenShowsWrapped(const std::string& text) { return ScreenText().find(text) != std::string::npos; }

// The rows, as ScreenLines() gives them, of lines each written with its
// CR LF on the whole-width console: a line runs over into the next row at
// the 80th column, and one that fills its last row exactly leaves the
// cursor on an empty row.
inline std::vector<std::string> AsScreenRows(const std::vector<std::string>& lines) {
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    std::size_t at = 0;
    for (; line.size() - at >= 80; at += 80) rows.push_back(TrimRight(line.substr(at, 80)));
    rows.push_back(TrimRight(line.substr(at)));
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// The attribute and foreground (0-15) of the cell at column, row (1-based).
inline std::uint8_t AttrAt(int column, int row) { return doorkit::LocalScreen().cells[row - 1][column - 1].attr; }
inline int ForegroundAt(int column, int row) { return AttrAt(column, row) & 0x0F; }

}  // namespace support

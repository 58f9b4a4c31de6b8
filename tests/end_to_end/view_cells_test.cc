// SPDX-License-Identifier: MIT
// The sysop's terminal shows the in-memory screen cell for cell: each of the
// shop's screens, read back from a tmux pane with its colours, against the
// screen the program drew it from (written by zz_screen_dump, the program
// with a dump of its screen), at 80x25, at 80x24 (the status line on the
// last row, the rows above following the cursor), at 132x50 (the screen at
// the top left, black around it), in 16 colours and in 8 with bold.
#include <unistd.h>

#include <array>
#include <sstream>
#include <vector>

#include "doorkit/platform/cp437.h"
#include "doorkit/platform/utf8.h"
#include "visit_fixture.h"

using namespace doorkit;

namespace visit {
namespace {

constexpr int kColumns = 80, kRows = 25;

// What the program drew from, as zz_screen_dump writes it.
struct Model {
  std::array<std::array<std::uint8_t, kColumns * 2>, kRows> rows{};
  int cursorX = 0, cursorY = 0;
  bool cursorVisible = false;
  std::uint8_t Ch(int row, int column) const { return rows[row - 1][(column - 1) * 2]; }
  std::uint8_t Attr(int row, int column) const { return rows[row - 1][(column - 1) * 2 + 1]; }
};

bool ReadModel(const std::string& path, Model& m) {
  const std::string bytes = ReadFile(path);
  if (bytes.size() != kRows * kColumns * 2 + 3) return false;
  for (int y = 0; y < kRows; ++y)
    for (int i = 0; i < kColumns * 2; ++i) m.rows[y][i] = static_cast<std::uint8_t>(bytes[y * kColumns * 2 + i]);
  m.cursorX = static_cast<std::uint8_t>(bytes[kRows * kColumns * 2]);
  m.cursorY = static_cast<std::uint8_t>(bytes[kRows * kColumns * 2 + 1]);
  m.cursorVisible = bytes[kRows * kColumns * 2 + 2] != 0;
  return true;
}

// A cell of the pane as capture-pane -e gives it. Colours: -1 the default,
// else the colour number (8-15 the bright ones).
struct PaneCell {
  char32_t ch = U' ';
  int fore = -1, back = -1;
  bool bold = false, blink = false;
};

// Applies the parameters of one SGR sequence.
void ApplySgr(const std::string& params, PaneCell& state) {
  std::vector<int> p;
  std::stringstream in(params);
  for (std::string n; std::getline(in, n, ';');) p.push_back(n.empty() ? 0 : std::stoi(n));
  if (p.empty()) p.push_back(0);
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int n = p[i];
    if (n == 0) state = PaneCell{};
    else if (n == 1) state.bold = true;
    else if (n == 22) state.bold = false;
    else if (n == 5) state.blink = true;
    else if (n == 25) state.blink = false;
    else if (n >= 30 && n <= 37) state.fore = n - 30;
    else if (n == 39) state.fore = -1;
    else if (n >= 40 && n <= 47) state.back = n - 40;
    else if (n == 49) state.back = -1;
    else if (n >= 90 && n <= 97) state.fore = n - 90 + 8;
    else if (n >= 100 && n <= 107) state.back = n - 100 + 8;
    else if ((n == 38 || n == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (n == 38 ? state.fore : state.back) = p[i + 2];
      i += 2;
    }
  }
}

// The pane's rows as cells; a row ends where tmux stopped (trailing blank
// cells are not captured).
std::vector<std::vector<PaneCell>> ParseCapture(const std::string& capture) {
  std::vector<std::vector<PaneCell>> rows(1);
  PaneCell state;
  Utf8Decoder decoder;
  for (std::size_t i = 0; i < capture.size(); ++i) {
    const char c = capture[i];
    if (c == '\n') {
      rows.emplace_back();
      continue;
    }
    if (c == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
      const std::size_t end = capture.find_first_not_of("0123456789;", i + 2);
      if (end != std::string::npos && capture[end] == 'm') ApplySgr(capture.substr(i + 2, end - i - 2), state);
      i = end == std::string::npos ? capture.size() : end;
      continue;
    }
    char32_t cp = 0;
    if (StepUtf8(decoder, static_cast<std::uint8_t>(c), cp) != Utf8Step::Character) continue;
    PaneCell cell = state;
    cell.ch = cp;
    rows.back().push_back(cell);
  }
  return rows;
}

// PC colour order to the terminal's.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What a cell of the screen looks like on the pane: PC colours as the
// terminal's, bright ones as bright colours or, with 8 colours, as bold.
PaneCell Expected(std::uint8_t ch, std::uint8_t attr, bool sixteen) {
  PaneCell cell;
  cell.ch = Cp437ToUnicode(ch);
  const int fore = attr & 0x0F;
  cell.fore = kPcToAnsi[fore & 7] + (sixteen && fore >= 8 ? 8 : 0);
  cell.bold = !sixteen && fore >= 8;
  cell.back = kPcToAnsi[(attr >> 4) & 7];
  cell.blink = (attr & 0x80) != 0;
  return cell;
}

bool Blank(char32_t ch) { return ch == U' ' || ch == U'\u00A0'; }

// Of a blank only its background shows.
bool LooksSame(const PaneCell& want, const PaneCell& got) {
  if (Blank(want.ch)) return Blank(got.ch) && want.back == got.back;
  return want.ch == got.ch && want.fore == got.fore && want.back == got.back && want.bold == got.bold &&
         want.blink == got.blink;
}

std::string Describe(const PaneCell& c) {
  std::string glyph;
  AppendUtf8(glyph, c.ch);
  return "'" + glyph + "' fore " + std::to_string(c.fore) + " back " + std::to_string(c.back) +
         (c.bold ? " bold" : "") + (c.blink ? " blink" : "");
}

struct Pane {
  int width = 0, height = 0;
  int cursorX = 0, cursorY = 0;  // 0-based
  bool cursorShown = false;
  std::vector<std::vector<PaneCell>> rows;
};

// The first difference between the pane and the screen shown from row top
// and column left of the screen (1-based), empty when there is none.
std::string Difference(const Pane& pane, const Model& m, int top, int left, bool sixteen) {
  const bool pinned = pane.height < kRows;
  const int body = pinned ? pane.height - 1 : kRows;
  const PaneCell outside = Expected(' ', 0x07, sixteen);
  for (int y = 0; y < pane.height; ++y) {
    int screenRow = 0;
    if (pinned && y == pane.height - 1) screenRow = kRows;
    else if (y < body) screenRow = top + y;
    for (int x = 0; x < pane.width; ++x) {
      const int screenColumn = left + x;
      const bool onScreen = screenRow >= 1 && screenColumn <= kColumns;
      const PaneCell want =
          onScreen ? Expected(m.Ch(screenRow, screenColumn), m.Attr(screenRow, screenColumn), sixteen) : outside;
      const auto& row = pane.rows[static_cast<std::size_t>(y)];
      if (static_cast<std::size_t>(x) >= row.size()) {
        // Past what tmux captured: only blanks, whose colour it keeps to itself.
        if (!Blank(want.ch)) return "row " + std::to_string(y + 1) + " ends before column " + std::to_string(x + 1);
        continue;
      }
      if (!LooksSame(want, row[static_cast<std::size_t>(x)]))
        return "row " + std::to_string(y + 1) + " column " + std::to_string(x + 1) + ": " +
               Describe(row[static_cast<std::size_t>(x)]) + " instead of " + Describe(want);
    }
  }
  const int cy = pinned && m.cursorY == kRows ? pane.height - 1 : m.cursorY - top;
  const int cx = m.cursorX - left;
  const bool inSight = cy >= 0 && cy < pane.height && cx >= 0 && cx < pane.width;
  if (pane.cursorShown != (m.cursorVisible && inSight)) return "the cursor is shown: " + std::to_string(pane.cursorShown);
  if (pane.cursorShown && (pane.cursorX != cx || pane.cursorY != cy))
    return "the cursor is at " + std::to_string(pane.cursorX) + "," + std::to_string(pane.cursorY) + " instead of " +
           std::to_string(cx) + "," + std::to_string(cy);
  return "";
}

class ViewCellsTest : public VisitTest {
 protected:
  // The pane as it is now against the last screen written; empty when they
  // agree for some row and column the view may have scrolled to.
  std::string Compare(bool sixteen) {
    Model m;
    if (!ReadModel(dump_, m)) return "no screen written yet";
    Pane pane;
    std::istringstream size(sysop_.Display("#{pane_width} #{pane_height} #{cursor_x} #{cursor_y} #{cursor_flag}"));
    size >> pane.width >> pane.height >> pane.cursorX >> pane.cursorY >> pane.cursorShown;
    pane.rows = ParseCapture(sysop_.Screen(true));
    pane.rows.resize(static_cast<std::size_t>(pane.height));
    const int body = pane.height < kRows ? pane.height - 1 : kRows;
    const int scrolled = pane.height < kRows ? kRows - 1 : kRows;
    std::string first;
    for (int top = 1; top <= std::max(1, scrolled - body + 1); ++top)
      for (int left = 1; left <= std::max(1, kColumns - pane.width + 1); ++left) {
        std::string d = Difference(pane, m, top, left, sixteen);
        if (d.empty()) return "";
        if (first.empty()) first = d;
      }
    return first;
  }
  // Waits until the pane shows the screen; fails with the difference.
  void ExpectSameCells(const char* where, bool sixteen) {
    std::string last;
    const bool same = Poll(
        [&] {
          last = Compare(sixteen);
          return last.empty();
        },
        10);
    EXPECT_TRUE(same) << where << ": " << last << "\n" << sysop_.Screen();
  }
  std::string dump_;
};

TEST_F(ViewCellsTest, ShopScreensShowTheScreensCells) {
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string helper = fs::path(self).parent_path() / "zz_screen_dump";
  ASSERT_TRUE(fs::exists(helper)) << helper;
  dump_ = dir_ + "/screen.bin";
  struct Case {
    int width, height;
    const char* term;
    bool sixteen;
  } cases[] = {
      {80, 25, "xterm-256color", true},
      {80, 24, "xterm-256color", true},
      {132, 50, "xterm-256color", true},
      {80, 25, "screen", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.term);
    fs::remove(dump_);
    MakeKesh("-p 1 --force");  // a player with a Doberman to sell
    ASSERT_TRUE(sysop_.Start("true"));  // the pane takes its size before the program starts
    ASSERT_EQ(sysop_.WaitForExit(), 0);
    sysop_.Resize(c.width, c.height);
    ASSERT_TRUE(sysop_.Start(std::string("TERM=") + c.term + " " + Quote(helper) + " " + Quote(dump_) + " 1 " +
                             Quote(kesh_)));
    // Through every screen of the shop: the keys (tmux key names or, with
    // text, typed), the text that shows the screen is there, and the screen
    // to compare, if any.
    struct Step {
      const char* keys;
      bool text;
      const char* shown;
      const char* screen;
    } steps[] = {
        {"", true, "Please enter your name below", "the local logon"},
        {"Enter", false, "Shall you enter?", "the approach"},
        {"y", true, "<MORE>", "the welcome"},
        {" ", true, "What do you wish to do?", "the menu"},
        {"s", true, "Sell your Doberman?", "the sale question"},
        {"y", true, "<MORE>", "the sale"},
        {" ", true, "What do you wish to do?", nullptr},
        {"b", true, "What do you wish to buy?", "the price list"},
        {"a", true, "Buy the Angry Hampster?", "the purchase question"},
        {"n", true, "What do you wish to do?", nullptr},
        {"F1", false, "F1=Help Toggle", "the key help on the status line"},
    };
    for (const Step& step : steps) {
      if (*step.keys != '\0') sysop_.Keys(step.keys, step.text);
      ASSERT_TRUE(sysop_.WaitFor(step.shown)) << sysop_.Screen();
      if (step.screen != nullptr) ExpectSameCells(step.screen, c.sixteen);
    }
    sysop_.Type("k");
    EXPECT_EQ(sysop_.WaitForExit(), 0) << sysop_.Screen();
  }
}

}  // namespace
}  // namespace visit

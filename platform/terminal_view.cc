#include "platform/terminal_view.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/program_stop.h"
#include "platform/screen.h"
#include "platform/signals.h"
#include "platform/before_wait.h"
#include "platform/fatal_signal.h"
#include "platform/write_all.h"

namespace {

enum class ViewState { Undecided, Allowed, Active, Ended, Disabled };

using DrawnCells = std::array<std::array<ScreenCell, TextScreen::kColumns>, TextScreen::kRows>;

// Everything the view holds about the terminal and what it has drawn there.
struct TerminalView {
  ViewState state = ViewState::Undecided;
  bool reportOnStderr = true;
  std::string missingReason;
  SCREEN* term = nullptr;
  FILE* out = nullptr;
  FILE* in = nullptr;
  int fd = -1;                  // the terminal, for reading keys and its size
  termios saved{};              // the terminal's settings as the view found them
  bool haveSaved = false;
  bool colours = false;
  bool sixteen = false;         // the palette has 16 colours: bright without bold
  bool alternateScreen = false; // the terminal restores its old text at the end
  // Written by the fatal-signal handler, which may not call the library.
  std::array<char, 256> reset{};
  std::size_t resetLength = 0;
  std::uint64_t drawnGeneration = 0;
  std::uint64_t bellsRung = 0;
  bool drawnOnce = false;
  int top = 1, left = 1;        // the first screen row and column shown
  DrawnCells drawn{};           // by terminal row and column
};

TerminalView gView;

// Where a terminal's own description is missing, the first of these that the
// system knows is used: every ANSI terminal program understands them.
constexpr const char* kFallbackTerminals[] = {"xterm-256color", "xterm", "vt100", "ansi"};

// PC colour (0-7) to the terminal's colour number.
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Colour pairs: one per foreground and background. Pair 0 is the terminal's
// default, which stands for light grey on black; the pair that light grey on
// black would have takes black on black instead.
short PairOf(int fore, int back) {
  int index = gView.sixteen ? fore * 8 + back : (fore & 7) * 8 + back;
  const int grey = 7 * 8;
  if (index == grey) return 0;
  if (index == 0) return static_cast<short>(grey);
  return static_cast<short>(index);
}

void SetUpColours() {
  gView.colours = has_colors();
  if (!gView.colours) return;
  start_color();
  gView.sixteen = COLORS >= 16 && COLOR_PAIRS > 16 * 8;
  if (!gView.sixteen && COLOR_PAIRS < 8 * 8) {
    gView.colours = false;
    return;
  }
  int fores = gView.sixteen ? 16 : 8;
  for (int f = 0; f < fores; ++f) {
    for (int b = 0; b < 8; ++b) {
      short pair = PairOf(f, b);
      if (pair == 0) continue;
      short fc = static_cast<short>(kPcToCurses[f & 7] + (f >= 8 ? 8 : 0));
      init_pair(pair, fc, kPcToCurses[b]);
    }
  }
}

void DrawCell(int row, int col, const ScreenCell& cell) {
  int fore = cell.attr & 0x0F;
  int back = (cell.attr >> 4) & 0x07;
  bool blink = (cell.attr & 0x80) != 0;
  attr_t attrs = A_NORMAL;
  short pair = 0;
  if (gView.colours) {
    pair = PairOf(fore, back);
    if (fore >= 8 && !gView.sixteen) attrs |= A_BOLD;
  } else {
    if (fore >= 8) attrs |= A_BOLD;
    if (back != 0) attrs |= A_REVERSE;
  }
  if (blink) attrs |= A_BLINK;
  wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
  cchar_t cc;
  setcchar(&cc, glyph, attrs, pair, nullptr);
  mvadd_wch(row, col, &cc);
}

// Takes the terminal's new size after a resize.
void FollowResize() {
  winsize size{};
  if (::ioctl(gView.fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resize_term(size.ws_row, size.ws_col);
  clear();
}

// Draws one screen row on a terminal row, from the first column shown.
void DrawRow(int terminalRow, int screenRow, int width, bool all) {
  const TextScreen& s = LocalScreen();
  for (int x = 0; x < width; ++x) {
    const ScreenCell& cell = s.cells[screenRow - 1][gView.left - 1 + x];
    ScreenCell& was = gView.drawn[terminalRow][x];
    if (!all && was.ch == cell.ch && was.attr == cell.attr) continue;
    DrawCell(terminalRow, x, cell);
    was = cell;
  }
}

void Draw(bool force) {
  if (TakeTerminalResize()) {
    FollowResize();
    force = true;
  }
  const TextScreen& s = LocalScreen();
  if (!force && gView.drawnOnce && s.generation == gView.drawnGeneration && s.bells == gView.bellsRung) return;
  const int height = LINES, width = COLS < TextScreen::kColumns ? COLS : TextScreen::kColumns;
  // A short terminal keeps the screen's last row on its own last row; the
  // rows above follow the cursor through the rest of the screen.
  const bool pinned = height < TextScreen::kRows;
  const int body = pinned ? height - 1 : TextScreen::kRows;
  const int scrolled = pinned ? TextScreen::kRows - 1 : TextScreen::kRows;
  int top = ScrollOrigin(gView.top, s.cursorY, body, scrolled);
  int left = ScrollOrigin(gView.left, s.cursorX, width, TextScreen::kColumns);
  // Only the cells that changed since the last drawing are handed to ncurses:
  // the status line's clock changes every second and is all that changes
  // while a door waits for a key.
  bool all = force || !gView.drawnOnce || top != gView.top || left != gView.left;
  gView.top = top;
  gView.left = left;
  for (int y = 0; y < body; ++y) DrawRow(y, top + y, width, all);
  if (pinned && height > 0) DrawRow(height - 1, TextScreen::kRows, width, all);
  int cy = -1;
  if (pinned && s.cursorY == TextScreen::kRows) {
    cy = height - 1;
  } else if (s.cursorY >= top && s.cursorY < top + body) {
    cy = s.cursorY - top;
  }
  int cx = s.cursorX - left;
  bool cursorShown = cy >= 0 && cx >= 0 && cx < width;
  if (cursorShown) move(cy, cx);
  curs_set(s.cursorVisible && cursorShown ? 1 : 0);
  if (s.bells != gView.bellsRung) beep();  // bells rung before the view started too
  gView.bellsRung = s.bells;
  refresh();
  gView.drawnGeneration = s.generation;
  gView.drawnOnce = true;
}

// A fatal signal: the terminal is put back with what a signal handler may
// use (write and tcsetattr); the fatal-signal handler then lets the signal
// take its default course.
void ResetAfterFatalSignal() {
  if (gView.state != ViewState::Active) return;
  (void)WriteAll(gView.fd, std::string_view(gView.reset.data(), gView.resetLength), 1000);
  if (gView.haveSaved) ::tcsetattr(gView.fd, TCSANOW, &gView.saved);
}

// A terminal capability, or null when the terminal has none.
const char* Capability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0') return nullptr;
  return value;
}

// The bytes that end the view's settings on the terminal: attributes off,
// the cursor shown, the normal screen back.
void PrepareReset() {
  std::string reset;
  for (const char* name : {"sgr0", "cnorm", "rmcup"})
    if (const char* value = Capability(name)) reset += value;
  reset += "\r\n";
  gView.resetLength = reset.size() < gView.reset.size() ? reset.size() : gView.reset.size();
  std::memcpy(gView.reset.data(), reset.data(), gView.resetLength);
}

void AtProgramEnd() {
  if (gView.state == ViewState::Active) StopTerminalView(true);
}

bool UsesUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

void CloseFiles() {
  if (gView.out) std::fclose(gView.out);
  if (gView.in) std::fclose(gView.in);
  gView.out = gView.in = nullptr;
  gView.fd = -1;
}

// The terminal library on the first description that fits; false with the
// reason when none does.
bool OpenDescription() {
  const char* own = std::getenv("TERM");
  std::string tried;
  if (own != nullptr && *own != '\0') {
    gView.term = newterm(own, gView.out, gView.in);
    if (gView.term != nullptr) return true;
    tried = std::string("TERM=") + own + " has no terminal description here, nor has any of";
  } else {
    tried = "TERM is not set and this system has no description for any of";
  }
  for (const char* fallback : kFallbackTerminals) {
    gView.term = newterm(fallback, gView.out, gView.in);
    if (gView.term != nullptr) return true;
    tried += std::string(" ") + fallback;
  }
  gView.missingReason = tried;
  return false;
}

bool Start() {
  if (std::getenv("ZEZERAD_NO_TERMINAL") != nullptr) {
    gView.missingReason = "ZEZERAD_NO_TERMINAL is set";
    gView.reportOnStderr = false;
    return false;
  }
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    gView.missingReason = "there is no terminal (the program has no controlling terminal)";
    return false;
  }
  int inFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  gView.out = inFd < 0 ? nullptr : ::fdopen(fd, "w");
  gView.in = gView.out == nullptr ? nullptr : ::fdopen(inFd, "r");
  if (gView.in == nullptr) {
    if (gView.out == nullptr) ::close(fd);
    if (inFd >= 0) ::close(inFd);
    CloseFiles();
    gView.missingReason = "the terminal could not be opened";
    return false;
  }
  gView.fd = inFd;
  gView.haveSaved = ::tcgetattr(inFd, &gView.saved) == 0;
  // The view draws Unicode: a terminal whose locale is not UTF-8 still gets
  // UTF-8, which every current terminal program shows.
  std::setlocale(LC_CTYPE, "");
  if (!UsesUtf8()) std::setlocale(LC_CTYPE, "C.UTF-8");
  // Resizes are noted by the program's own handler, before the library would
  // put one of its own there.
  WatchTerminalResize();
  if (!OpenDescription()) {
    CloseFiles();
    return false;
  }
  set_term(gView.term);
  // Without cursor addressing the screen cannot be drawn.
  if (Capability("cup") == nullptr) {
    const char* type = std::getenv("TERM");
    gView.missingReason = std::string("the terminal (TERM=") + (type ? type : "") + ") cannot place the cursor";
    endwin();
    delscreen(gView.term);
    gView.term = nullptr;
    if (gView.haveSaved) ::tcsetattr(gView.fd, TCSANOW, &gView.saved);
    CloseFiles();
    return false;
  }
  gView.alternateScreen = Capability("rmcup") != nullptr;
  PrepareReset();
  raw();
  noecho();
  nonl();
  nodelay(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  SetUpColours();
  gView.state = ViewState::Active;
  SetFinalCleanup(AtProgramEnd);
  static bool atExitInstalled = false;
  if (!atExitInstalled) {
    std::atexit(AtProgramEnd);
    atExitInstalled = true;
  }
  SetFatalSignalCleanup(ResetAfterFatalSignal);
  gView.drawnOnce = false;
  gView.top = gView.left = 1;
  (void)TakeTerminalResize();
  clear();
  return true;
}

// Starts the view when it may; true while it is active.
bool Started() {
  if (gView.state == ViewState::Allowed && !Start()) {
    gView.state = ViewState::Ended;
    if (gView.reportOnStderr) {
      (void)WriteAll(2, "ZEZERAD: no local view: " + gView.missingReason + ".\n", 1000);
    }
  }
  return gView.state == ViewState::Active;
}

// Before every wait: the screen as it stands.
void BeforeWait() {
  if (Started()) Draw(false);
}

// The number of the last row that is not blank, 0 when all are.
int LastTextRow() {
  const TextScreen& s = LocalScreen();
  int last = 0;
  for (int y = 1; y <= TextScreen::kRows; ++y) {
    for (const ScreenCell& cell : s.cells[y - 1]) {
      if (cell.ch != ' ' && cell.ch != 0) {
        last = y;
        break;
      }
    }
  }
  return last;
}

// The screen's rows up to the last one that is not blank, as plain text,
// each ended as the terminal's restored settings want it.
std::string ScreenText(int fd) {
  termios modes{};
  bool addsCr = ::tcgetattr(fd, &modes) == 0 && (modes.c_oflag & OPOST) && (modes.c_oflag & ONLCR);
  const char* lineEnd = addsCr ? "\n" : "\r\n";
  int last = LastTextRow();
  std::string out;
  for (int y = 1; y <= last; ++y) {
    std::string row = ConsoleRowText(y);
    std::size_t end = row.find_last_not_of(std::string(" \0", 2));
    row = end == std::string::npos ? std::string() : row.substr(0, end + 1);
    out += Cp437TextToUtf8(row);
    out += lineEnd;
  }
  return out;
}

}  // namespace

int ScrollOrigin(int previous, int cursor, int shown, int total) {
  if (shown <= 0 || shown >= total) return 1;
  int last = total - shown + 1;
  int origin = previous < 1 ? 1 : previous > last ? last : previous;
  if (cursor < 1 || cursor > total) return origin;
  if (cursor < origin) return cursor;
  if (cursor >= origin + shown) return cursor - shown + 1;
  return origin;
}

void AllowTerminalView(bool reportOnStderr) {
  if (gView.state != ViewState::Undecided) return;
  gView.state = ViewState::Allowed;
  gView.reportOnStderr = reportOnStderr;
  AddBeforeWaitHook(BeforeWait, BeforeWaitStage::Draw);
}

bool TerminalViewActive() { return gView.state == ViewState::Active; }

void StopTerminalView(bool leaveText) {
  if (gView.state != ViewState::Active) return;
  Draw(false);
  curs_set(1);
  endwin();
  if (leaveText && !gView.alternateScreen) {
    // The drawn text stays on this terminal: the cursor goes to the line
    // below it, so that what follows does not cover it.
    int below = LastTextRow();
    if (LINES < TextScreen::kRows) below = LINES;
    const char* address = Capability("cup");
    auto put = [](int c) { return std::fputc(c, gView.out); };
    if (below < LINES) {
      tputs(tiparm(address, below, 0), 1, put);
    } else {
      tputs(tiparm(address, LINES - 1, 0), 1, put);
      std::fputs("\r\n", gView.out);
    }
    std::fflush(gView.out);
  }
  delscreen(gView.term);
  gView.term = nullptr;
  gView.state = ViewState::Ended;
  std::fflush(gView.out);
  if (leaveText && gView.alternateScreen) (void)WriteAll(::fileno(gView.out), ScreenText(::fileno(gView.out)));
  CloseFiles();
}

void DisableTerminalView() {
  if (gView.state == ViewState::Active) StopTerminalView(false);
  gView.state = ViewState::Disabled;
}

int TerminalViewFd() { return Started() ? gView.fd : -1; }

long TerminalViewRead(char* buffer, std::size_t size) {
  if (gView.state != ViewState::Active) return 0;
  pollfd p{gView.fd, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return 0;
  if ((p.revents & POLLIN) != 0) {
    ssize_t n = ::read(gView.fd, buffer, size);
    if (n > 0) return static_cast<long>(n);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  } else if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0) {
    return 0;
  }
  // The terminal went away (a hang-up with nothing left to read).
  DisableTerminalView();
  NoteTerminalHangup();
  return -1;
}

std::string TerminalViewMissingReason() { return gView.missingReason; }

void AllowTerminalViewForTests() {
  if (gView.state == ViewState::Active) return;
  gView.state = ViewState::Undecided;
  gView.missingReason.clear();
  AllowTerminalView();
}

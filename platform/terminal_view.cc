#include "platform/terminal_view.h"

#include <fcntl.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/program_stop.h"
#include "platform/write_all.h"

namespace {

enum class ViewState { NotStarted, Active, Ended, Disabled };

ViewState gState = ViewState::NotStarted;
SCREEN* gTerm = nullptr;
FILE* gOut = nullptr;
FILE* gIn = nullptr;
int gFd = -1;
bool gColours = false;
bool gSixteen = false;           // the palette has 16 colours: bright without bold
bool gAlternateScreen = false;   // the terminal restores its old text at the end
std::uint64_t gDrawnGeneration = 0;
std::uint64_t gBellsRung = 0;
bool gDrawnOnce = false;

// PC colour (0-7) to the terminal's colour number.
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Colour pairs: one per foreground and background. Pair 0 is the terminal's
// default, which stands for light grey on black; the pair that light grey on
// black would have takes black on black instead.
short PairOf(int fore, int back) {
  int index = gSixteen ? fore * 8 + back : (fore & 7) * 8 + back;
  const int grey = 7 * 8;
  if (index == grey) return 0;
  if (index == 0) return static_cast<short>(grey);
  return static_cast<short>(index);
}

void SetUpColours() {
  gColours = has_colors();
  if (!gColours) return;
  start_color();
  gSixteen = COLORS >= 16 && COLOR_PAIRS > 16 * 8;
  if (!gSixteen && COLOR_PAIRS < 8 * 8) {
    gColours = false;
    return;
  }
  int fores = gSixteen ? 16 : 8;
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
  if (gColours) {
    pair = PairOf(fore, back);
    if (fore >= 8 && !gSixteen) attrs |= A_BOLD;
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

void Draw(bool force) {
  const TextScreen& s = LocalScreen();
  if (!force && gDrawnOnce && s.generation == gDrawnGeneration && s.bells == gBellsRung) return;
  int rows = LINES < TextScreen::kRows ? LINES : TextScreen::kRows;
  int cols = COLS < TextScreen::kColumns ? COLS : TextScreen::kColumns;
  // Only the cells that changed since the last drawing are handed to ncurses:
  // the status line's clock changes every second and is all that changes
  // while a door waits for a key.
  static std::array<std::array<ScreenCell, TextScreen::kColumns>, TextScreen::kRows> drawn;
  bool all = force || !gDrawnOnce;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      const ScreenCell& cell = s.cells[y][x];
      ScreenCell& was = drawn[y][x];
      if (!all && was.ch == cell.ch && was.attr == cell.attr) continue;
      DrawCell(y, x, cell);
      was = cell;
    }
  }
  int cy = s.cursorY - 1, cx = s.cursorX - 1;
  if (cy < rows && cx < cols) move(cy, cx);
  curs_set(s.cursorVisible ? 1 : 0);
  if (s.bells != gBellsRung) beep();  // bells rung before the view started too
  gBellsRung = s.bells;
  refresh();
  gDrawnGeneration = s.generation;
  gDrawnOnce = true;
}

// Fatal signals: the terminal is restored, then the signal takes its default
// course (a core dump where the system keeps them).
void OnFatalSignal(int sig) {
  if (gState == ViewState::Active) endwin();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void InstallFatalSignalHandlers() {
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
    struct sigaction sa {};
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    sigaction(sig, &sa, nullptr);
  }
}

void AtProgramEnd() {
  if (gState == ViewState::Active) StopTerminalView(true);
}

void AtExit() {
  if (gState == ViewState::Active) StopTerminalView(true);
}

bool UsesUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

void CloseFiles() {
  if (gOut) std::fclose(gOut);
  if (gIn) std::fclose(gIn);
  gOut = gIn = nullptr;
  gFd = -1;
}

bool Start() {
  if (std::getenv("ZEZERAD_NO_TERMINAL") != nullptr) return false;
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  int inFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (inFd < 0) {
    ::close(fd);
    return false;
  }
  gOut = ::fdopen(fd, "w");
  gIn = ::fdopen(inFd, "r");
  if (!gOut || !gIn) {
    if (!gOut) ::close(fd);
    if (!gIn) ::close(inFd);
    CloseFiles();
    return false;
  }
  gFd = inFd;
  // The view draws Unicode: a terminal whose locale is not UTF-8 still gets
  // UTF-8, which every current terminal program shows.
  std::setlocale(LC_CTYPE, "");
  if (!UsesUtf8()) std::setlocale(LC_CTYPE, "C.UTF-8");
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') type = "vt100";
  gTerm = newterm(type, gOut, gIn);
  if (gTerm == nullptr) {
    CloseFiles();
    return false;
  }
  set_term(gTerm);
  // Without cursor addressing the screen cannot be drawn.
  const char* address = tigetstr(const_cast<char*>("cup"));
  if (address == nullptr || address == reinterpret_cast<char*>(-1)) {
    endwin();
    delscreen(gTerm);
    gTerm = nullptr;
    CloseFiles();
    return false;
  }
  const char* leave = tigetstr(const_cast<char*>("rmcup"));
  gAlternateScreen = leave != nullptr && leave != reinterpret_cast<char*>(-1) && *leave != '\0';
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  set_escdelay(25);
  SetUpColours();
  gState = ViewState::Active;
  SetFinalCleanup(AtProgramEnd);
  static bool atExitInstalled = false;
  if (!atExitInstalled) {
    std::atexit(AtExit);
    atExitInstalled = true;
  }
  InstallFatalSignalHandlers();
  gDrawnOnce = false;
  clear();
  return true;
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

bool TerminalViewActive() { return gState == ViewState::Active; }

void TerminalViewRefresh() {
  if (gState == ViewState::NotStarted) {
    if (!Start()) {
      gState = ViewState::Ended;
      return;
    }
  }
  if (gState != ViewState::Active) return;
  Draw(false);
}

void StopTerminalView(bool leaveText) {
  if (gState != ViewState::Active) return;
  Draw(false);
  curs_set(1);
  endwin();
  if (leaveText && !gAlternateScreen) {
    // The drawn text stays on this terminal: the cursor goes to the line
    // below it, so that what follows does not cover it.
    int below = LastTextRow();
    int rows = LINES < TextScreen::kRows ? LINES : TextScreen::kRows;
    if (below > rows) below = rows;
    const char* address = tigetstr(const_cast<char*>("cup"));
    auto put = [](int c) { return std::fputc(c, gOut); };
    if (below < LINES) {
      tputs(tiparm(address, below, 0), 1, put);
    } else {
      tputs(tiparm(address, LINES - 1, 0), 1, put);
      std::fputs("\r\n", gOut);
    }
    std::fflush(gOut);
  }
  delscreen(gTerm);
  gTerm = nullptr;
  gState = ViewState::Ended;
  if (leaveText && gAlternateScreen) {
    std::fflush(gOut);
    (void)WriteAll(::fileno(gOut), ScreenText(::fileno(gOut)));
  }
  CloseFiles();
}

void DisableTerminalView() {
  if (gState == ViewState::Active) StopTerminalView(false);
  gState = ViewState::Disabled;
}

bool IsControllingTerminal(int fd) {
  // Only the controlling terminal tells the process its session.
  if (fd < 0 || !::isatty(fd)) return false;
  pid_t session = ::tcgetsid(fd);
  return session >= 0 && session == ::getsid(0);
}

int TerminalViewFd() { return gState == ViewState::Active ? gFd : -1; }

bool TerminalViewReadKey(std::uint32_t& key, bool& function) {
  if (gState != ViewState::Active) return false;
  for (;;) {
    wint_t ch = 0;
    int got = wget_wch(stdscr, &ch);
    if (got == ERR) return false;
    if (got == KEY_CODE_YES && ch == KEY_RESIZE) {
      clear();
      Draw(true);
      continue;
    }
    key = static_cast<std::uint32_t>(ch);
    function = got == KEY_CODE_YES;
    return true;
  }
}

void AllowTerminalViewForTests() {
  if (gState != ViewState::Active) gState = ViewState::NotStarted;
}

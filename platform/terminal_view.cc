// SPDX-License-Identifier: MIT
#include "doorkit/platform/terminal_view.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

// The terminfo library defines every capability's long name as a macro
// (lines, columns, bell, newline ...): nothing below is named like one.
#include <term.h>

#include "doorkit/platform/before_wait.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/cp437.h"
#include "doorkit/platform/fatal_signal.h"
#include "doorkit/platform/program_path.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/screen.h"
#include "doorkit/platform/signals.h"
#include "doorkit/platform/stderr_lines.h"
#include "doorkit/platform/test_hooks.h"
#include "doorkit/platform/text.h"
#include "doorkit/platform/utf8.h"
#include "doorkit/platform/write_all.h"

namespace doorkit {

namespace {

enum class ViewState { Undecided, Allowed, Active, Ended, Disabled };

using DrawnCells = std::array<std::array<ScreenCell, TextScreen::kColumns>, TextScreen::kRows>;

// What the terminal's description gives the view, ready to send (with any
// padding the description asks for).
struct TerminalStrings {
  std::string enter;       // the full-screen mode and the whole screen as scrolling region
  std::string leave;       // back to the normal screen
  std::string clear;       // clear the screen, cursor home
  std::string normal;      // every attribute off
  std::string bold, blink, reverse;
  std::string hide, show;  // the cursor
  std::string ring;        // the bell
  std::string marginsOff, marginsOn;  // automatic margins, around the lower right cell
  std::string eraseLine;   // from the cursor to the end of the line
  std::string originalColours;
  const char* address = nullptr;      // cursor addressing, with two parameters
  bool ansiAddress = false;           // which is ESC [ row ; column H
  bool autoMargin = false;            // the cursor wraps past the last column
  bool newlineGlitch = false;         // ... only with the next character
  bool eraseFillsColour = false;      // clearing fills with the background in force
};

// How the terminal shows a PC attribute: the modes it needs (kBold, kBlink,
// kReverse) and, with colours, its colour numbers.
struct Look {
  std::uint8_t modes = 0;
  std::uint8_t fore = 0, back = 0;
};
constexpr std::uint8_t kBold = 1, kBlink = 2, kReverse = 4;

// What the view holds about the terminal and what it has drawn there.
struct TerminalView {
  ViewState state = ViewState::Undecided;
  bool reportOnStderr = true;
  std::string missingReason;
  int fd = -1;                  // the terminal, for drawing, keys and its size
  termios saved{};              // the terminal's settings as the view found them
  termios running{};            // the view's own: raw, no echo
  bool haveSaved = false;
  bool colours = false;
  bool sixteen = false;         // the palette has 16 colours: bright without bold
  bool alternateScreen = false; // the terminal restores its old text at the end
  TerminalStrings strings;
  std::array<Look, 256> looks{};            // each PC attribute's
  std::array<std::string, 16> foreText{};   // each colour's sequence
  std::array<std::string, 8> backText{};
  int height = TextScreen::kRows, width = TextScreen::kColumns;  // the terminal's size
  // What the terminal is known to be at: -1 where unknown.
  int row = -1, column = -1;
  int attr = -1;
  int cursorShown = -1;
  std::string frame;            // what the next write sends
  // Written by the signal handlers, which may not call the library.
  std::array<char, 256> reset{};
  std::size_t resetLength = 0;
  std::array<char, 128> resume{};
  std::size_t resumeLength = 0;
  std::uint64_t drawnGeneration = 0;
  std::uint64_t bellsRung = 0;
  bool drawnOnce = false;
  int top = 1, left = 1;        // the first screen row and column shown
  DrawnCells drawn{};           // what the terminal shows, by its row and column
};

TerminalView gView;

// Set by the stop signal's handler when the program continues: the next
// drawing starts from a cleared terminal.
volatile std::sig_atomic_t gResumed = 0;
// The view handles the stop signal (it found it at its default).
bool gStopHandled = false;

// Where a terminal's own description is missing, the first of these that the
// system knows is used: every ANSI terminal program understands them.
constexpr const char* kFallbackTerminals[] = {"xterm-256color", "xterm", "vt100", "ansi"};

// A blank in grey on black: what the view clears to.
constexpr std::uint8_t kNormalAttr = 0x07;

// Each PC character as UTF-8, with its length.
struct Glyph {
  char bytes[4];
  std::uint8_t length;
};
const std::array<Glyph, 256> kGlyphs = [] {
  std::array<Glyph, 256> glyphs{};
  for (int ch = 0; ch < 256; ++ch) {
    std::string utf8;
    AppendUtf8(utf8, Cp437ToUnicode(static_cast<std::uint8_t>(ch)));
    std::memcpy(glyphs[ch].bytes, utf8.data(), utf8.size());
    glyphs[ch].length = static_cast<std::uint8_t>(utf8.size());
  }
  return glyphs;
}();

// A terminal capability, or null when the terminal has none.
const char* Capability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0') return nullptr;
  return value;
}

// A capability's bytes as the terminal takes them, padding included (tputs
// hands them out one at a time).
std::string* gPadded = nullptr;
int CollectPadded(int c) {
  gPadded->push_back(static_cast<char>(c));
  return c;
}
std::string Padded(const char* value) {
  std::string out;
  if (value == nullptr) return out;
  gPadded = &out;
  tputs(value, 1, CollectPadded);
  gPadded = nullptr;
  return out;
}
std::string PaddedCapability(const char* name) { return Padded(Capability(name)); }

// Colour number c as a foreground or background. setf and setb number the
// colours in the PC's order, with red and blue the other way round.
std::string ColourText(bool foreground, int c) {
  if (const char* ansi = Capability(foreground ? "setaf" : "setab")) return Padded(tiparm(ansi, c));
  if (const char* pc = Capability(foreground ? "setf" : "setb"))
    return Padded(tiparm(pc, kPcAnsiColour[c & 7] | (c & 8)));
  return "";
}

void SetUpColours() {
  const int count = tigetnum(const_cast<char*>("colors"));
  const int pairs = tigetnum(const_cast<char*>("pairs"));
  const bool settable = (Capability("setaf") && Capability("setab")) || (Capability("setf") && Capability("setb"));
  gView.colours = settable && count >= 8;
  gView.sixteen = gView.colours && count >= 16 && pairs > 16 * 8;
  if (!gView.sixteen && pairs < 8 * 8) gView.colours = false;
  for (int c = 0; c < 16; ++c) gView.foreText[c] = gView.colours && (c < 8 || gView.sixteen) ? ColourText(true, c) : "";
  for (int c = 0; c < 8; ++c) gView.backText[c] = gView.colours ? ColourText(false, c) : "";
  // Bright colours are bright where the palette has 16, else bold; without
  // colours a background shows as reverse.
  for (int attr = 0; attr < 256; ++attr) {
    const int fore = attr & 0x0F;
    const int back = (attr >> 4) & 0x07;
    Look& look = gView.looks[attr];
    look.modes = 0;
    if (fore >= 8 && !gView.sixteen) look.modes |= kBold;
    if (!gView.colours && back != 0) look.modes |= kReverse;
    if ((attr & 0x80) != 0) look.modes |= kBlink;
    look.fore = static_cast<std::uint8_t>(kPcAnsiColour[fore & 7] + (gView.sixteen && fore >= 8 ? 8 : 0));
    look.back = static_cast<std::uint8_t>(kPcAnsiColour[back]);
  }
}

void TakeStrings() {
  TerminalStrings& t = gView.strings;
  t = TerminalStrings{};
  t.enter = PaddedCapability("smcup");
  if (const char* region = Capability("csr")) t.enter += Padded(tiparm(region, 0, gView.height - 1));
  t.leave = PaddedCapability("rmcup");
  t.clear = PaddedCapability("clear");
  t.normal = PaddedCapability("sgr0");
  t.bold = PaddedCapability("bold");
  t.blink = PaddedCapability("blink");
  t.reverse = PaddedCapability("rev");
  t.hide = PaddedCapability("civis");
  t.show = PaddedCapability("cnorm");
  t.ring = PaddedCapability("bel");
  if (t.ring.empty()) t.ring = PaddedCapability("flash");
  t.marginsOff = PaddedCapability("rmam");
  t.marginsOn = PaddedCapability("smam");
  t.eraseLine = PaddedCapability("el");
  t.originalColours = PaddedCapability("op");
  t.address = Capability("cup");
  t.ansiAddress = t.address != nullptr && Padded(tiparm(t.address, 11, 22)) == "\x1b[12;23H";
  t.autoMargin = tigetflag(const_cast<char*>("am")) > 0;
  t.newlineGlitch = tigetflag(const_cast<char*>("xenl")) > 0;
  t.eraseFillsColour = tigetflag(const_cast<char*>("bce")) > 0;
  gView.alternateScreen = !t.leave.empty();
}

// Takes the terminal to a PC attribute: only the colours that change when
// the modes stay, else everything off and the attribute's modes and colours.
void SetAttr(std::uint8_t attr) {
  if (gView.attr == attr) return;
  const Look& next = gView.looks[attr];
  std::string& f = gView.frame;
  if (gView.attr < 0 || gView.looks[gView.attr].modes != next.modes) {
    const TerminalStrings& t = gView.strings;
    f += t.normal;
    if (next.modes & kBold) f += t.bold;
    if (next.modes & kBlink) f += t.blink;
    if (next.modes & kReverse) f += t.reverse;
    f += gView.foreText[next.fore];
    f += gView.backText[next.back];
  } else {
    const Look& was = gView.looks[gView.attr];
    if (was.fore != next.fore) f += gView.foreText[next.fore];
    if (was.back != next.back) f += gView.backText[next.back];
  }
  gView.attr = attr;
}

// Moves the cursor to a terminal row and column (0-based).
void Move(int row, int column) {
  if (gView.row == row && gView.column == column) return;
  std::string& f = gView.frame;
  if (gView.strings.ansiAddress) {
    f += "\x1b[";
    f += NumberText(row + 1);
    f += ';';
    f += NumberText(column + 1);
    f += 'H';
  } else {
    f += Padded(tiparm(gView.strings.address, row, column));
  }
  gView.row = row;
  gView.column = column;
}

// Draws one cell at a terminal row and column.
void PutCell(int row, int column, const ScreenCell& cell) {
  const TerminalStrings& t = gView.strings;
  // The lower right cell would scroll a terminal that wraps at once.
  const bool lowerRight = row == gView.height - 1 && column == gView.width - 1;
  const bool guarded = lowerRight && t.autoMargin && !t.marginsOff.empty() && !t.marginsOn.empty();
  if (lowerRight && t.autoMargin && !guarded && !t.newlineGlitch) return;
  Move(row, column);
  SetAttr(cell.attr);
  if (guarded) gView.frame += t.marginsOff;
  const Glyph& g = kGlyphs[cell.ch];
  gView.frame.append(g.bytes, g.length);
  if (guarded) gView.frame += t.marginsOn;
  // Past the last column the cursor's place is up to the terminal.
  gView.column = column + 1 < gView.width ? column + 1 : -1;
}

// Clears the terminal to grey on black, painting every cell where a clear
// leaves the terminal's own background (or there is no clear).
void BlankTerminal() {
  const TerminalStrings& t = gView.strings;
  SetAttr(kNormalAttr);
  gView.frame += t.clear;
  gView.row = gView.column = t.clear.empty() ? -1 : 0;
  const ScreenCell blank{' ', kNormalAttr};
  if (t.clear.empty() || (gView.colours && !t.eraseFillsColour)) {
    for (int y = 0; y < gView.height; ++y)
      for (int x = 0; x < gView.width; ++x) PutCell(y, x, blank);
  }
  for (auto& row : gView.drawn) row.fill(blank);
}

// The terminal's size now.
void TakeSize() {
  winsize size{};
  if (::ioctl(gView.fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    gView.height = size.ws_row;
    gView.width = size.ws_col;
    return;
  }
  const int rows = tigetnum(const_cast<char*>("lines"));
  const int cols = tigetnum(const_cast<char*>("cols"));
  gView.height = rows > 0 ? rows : TextScreen::kRows;
  gView.width = cols > 0 ? cols : TextScreen::kColumns;
}

// Hands the frame to the terminal: one write however long it is.
void SendFrame() {
  if (gView.frame.empty()) return;
  (void)WriteAll(gView.fd, gView.frame);
  gView.frame.clear();
}

// Unchanged cells up to this many between two changed ones on a row are
// written again rather than moved over: fewer bytes than a cursor address.
constexpr int kShortGap = 6;

static_assert(sizeof(ScreenCell) == 2, "rows are compared as bytes");

bool SameCell(const ScreenCell& a, const ScreenCell& b) { return a.ch == b.ch && a.attr == b.attr; }

// From where on the shown part of a row (width cells) is blank in one
// attribute, so that erasing to the end of the line draws it: width when
// that cannot be used.
int BlankTail(const ScreenCell* cells, int width) {
  const TerminalStrings& t = gView.strings;
  if (t.eraseLine.empty() || width == 0) return width;
  const ScreenCell last = cells[width - 1];
  if (last.ch != ' ') return width;
  // An erase fills with the background in force only where the terminal
  // says so; without colours it shows no reverse.
  if (gView.colours ? !t.eraseFillsColour : (gView.looks[last.attr].modes & kReverse) != 0) return width;
  // Past the screen's columns a wider terminal shows grey on black blanks.
  if (gView.width > width && last.attr != kNormalAttr) return width;
  int from = width - 1;
  while (from > 0 && SameCell(cells[from - 1], last)) --from;
  return from;
}

// Draws one screen row on a terminal row, from the first column shown.
void DrawRow(int terminalRow, int screenRow, int width) {
  const ScreenCell* cells = LocalScreen().cells[screenRow - 1].data() + (gView.left - 1);
  ScreenCell* drawn = gView.drawn[terminalRow].data();
  if (std::memcmp(cells, drawn, sizeof(ScreenCell) * static_cast<std::size_t>(width)) == 0) return;
  const int tail = BlankTail(cells, width);
  for (int x = 0; x < width; ++x) {
    const ScreenCell& cell = cells[x];
    if (SameCell(drawn[x], cell)) continue;
    if (x >= tail) {
      Move(terminalRow, x);
      SetAttr(cell.attr);
      gView.frame += gView.strings.eraseLine;
      for (int k = x; k < width; ++k) drawn[k] = cell;
      return;
    }
    const int at = gView.column;
    if (gView.row == terminalRow && at >= 0 && at < x && x - at <= kShortGap)
      for (int k = at; k < x; ++k) PutCell(terminalRow, k, cells[k]);
    PutCell(terminalRow, x, cell);
    drawn[x] = cell;
  }
}

void SetCursorShown(bool shown) {
  if (gView.cursorShown == (shown ? 1 : 0)) return;
  gView.frame += shown ? gView.strings.show : gView.strings.hide;
  gView.cursorShown = shown ? 1 : 0;
}

void Draw(bool force) {
  const bool resumed = gResumed != 0;
  if (resumed) {
    // What the terminal showed and was set to before the stop is gone.
    gResumed = 0;
    gView.row = gView.column = gView.attr = gView.cursorShown = -1;
  }
  if (TakeTerminalResize() || resumed) {
    TakeSize();
    BlankTerminal();
    force = true;
  }
  const TextScreen& s = LocalScreen();
  if (!force && gView.drawnOnce && s.generation == gView.drawnGeneration && s.bells == gView.bellsRung) return;
  const int height = gView.height;
  const int width = gView.width < TextScreen::kColumns ? gView.width : TextScreen::kColumns;
  // A short terminal keeps the screen's last row on its own last row; the
  // rows above follow the cursor through the rest of the screen.
  const bool pinned = height < TextScreen::kRows;
  const int body = pinned ? height - 1 : TextScreen::kRows;
  const int scrolled = pinned ? TextScreen::kRows - 1 : TextScreen::kRows;
  gView.top = ScrollOrigin(gView.top, s.cursorY, body, scrolled);
  gView.left = ScrollOrigin(gView.left, s.cursorX, width, TextScreen::kColumns);
  int cy = -1;
  if (pinned && s.cursorY == TextScreen::kRows) {
    cy = height - 1;
  } else if (s.cursorY >= gView.top && s.cursorY < gView.top + body) {
    cy = s.cursorY - gView.top;
  }
  const int cx = s.cursorX - gView.left;
  const bool cursorInSight = cy >= 0 && cx >= 0 && cx < width;
  const bool cursorShown = s.cursorVisible && cursorInSight;
  // The cursor goes out of sight before the cells change, and comes back
  // once they have.
  if (!cursorShown) SetCursorShown(false);
  // Only the cells that differ from what the terminal shows are sent: the
  // status line's clock changes every second and is all that changes while
  // a door waits for a key.
  for (int y = 0; y < body; ++y) DrawRow(y, gView.top + y, width);
  if (pinned && height > 0) DrawRow(height - 1, TextScreen::kRows, width);
  if (cursorInSight) Move(cy, cx);
  if (cursorShown) SetCursorShown(true);
  if (s.bells != gView.bellsRung) gView.frame += gView.strings.ring;  // bells rung before the view started too
  gView.bellsRung = s.bells;
  SendFrame();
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

// A stop signal (SIGTSTP): the terminal is put back as for a fatal signal
// while the program is stopped. When it continues, the view's settings and
// screen mode come back, and the resize that is noted then wakes the wait to
// draw the whole view again, at the terminal's size of that moment.
void OnStopSignal(int) {
  const int savedErrno = errno;
  const bool active = gView.state == ViewState::Active;
  ResetAfterFatalSignal();
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &plain, &ours);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);
  // Continued.
  ::sigaction(SIGTSTP, &ours, nullptr);
  if (active && gView.state == ViewState::Active) {
    // Settings the sysop made while the program was stopped are the ones
    // to put back at the end.
    if (gView.haveSaved) ::tcgetattr(gView.fd, &gView.saved);
    ::tcsetattr(gView.fd, TCSADRAIN, &gView.running);
    (void)WriteAll(gView.fd, std::string_view(gView.resume.data(), gView.resumeLength), 1000);
    gResumed = 1;
    ::raise(SIGWINCH);
  }
  errno = savedErrno;
}

// Only a stop signal left at its default is taken over (one that is
// ignored stays ignored), and it is given back at the view's end.
void HandleStopSignal(bool handle) {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  if (handle) {
    struct sigaction before {};
    if (::sigaction(SIGTSTP, nullptr, &before) != 0 || before.sa_handler != SIG_DFL) return;
    sa.sa_handler = OnStopSignal;
    sa.sa_flags = SA_RESTART;
  } else {
    if (!gStopHandled) return;
    sa.sa_handler = SIG_DFL;
  }
  gStopHandled = ::sigaction(SIGTSTP, &sa, nullptr) == 0 && handle;
}

// Copies bytes for a signal handler into its fixed buffer.
template <std::size_t N>
std::size_t Prepare(std::array<char, N>& buffer, const std::string& bytes) {
  const std::size_t length = bytes.size() < N ? bytes.size() : N;
  std::memcpy(buffer.data(), bytes.data(), length);
  return length;
}

// The bytes that end the view's settings on the terminal (attributes off,
// the cursor shown, the normal screen back), and those that take them up
// again after a stop.
void PrepareSignalBytes() {
  const TerminalStrings& t = gView.strings;
  gView.resetLength = Prepare(gView.reset, t.normal + t.show + t.leave + "\r\n");
  gView.resumeLength = Prepare(gView.resume, t.enter);
}

void AtProgramEnd() {
  if (gView.state == ViewState::Active) StopTerminalView(true);
}

void CloseTerminal() {
  if (cur_term != nullptr) del_curterm(cur_term);
  if (gView.fd >= 0) ::close(gView.fd);
  gView.fd = -1;
}

// The terminal's description, or the first fallback that this system has;
// false with the reason when there is none.
bool LoadDescription() {
  const char* own = std::getenv("TERM");
  std::string tried;
  int error = 0;
  if (own != nullptr && *own != '\0') {
    if (setupterm(own, gView.fd, &error) == 0) return true;
    tried = std::string("TERM=") + own + " has no terminal description here, nor has any of";
  } else {
    tried = "TERM is not set and this system has no description for any of";
  }
  for (const char* fallback : kFallbackTerminals) {
    if (setupterm(fallback, gView.fd, &error) == 0) return true;
    tried += std::string(" ") + fallback;
  }
  gView.missingReason = tried;
  return false;
}

// Raw keys without echo, no signals from the keyboard, no line-end
// translation either way.
termios RunningModes(termios t) {
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | BRKINT | PARMRK);
  t.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

// The environment variable that keeps the view off: the program's name in
// capitals, "_" for what is no letter or digit, then _NO_TERMINAL.
std::string NoTerminalVariable() {
  std::string name(ProgramName());
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? UpperCaseChar(c) : '_';
  return name + "_NO_TERMINAL";
}

bool Start() {
  const std::string noTerminal = NoTerminalVariable();
  if (std::getenv(noTerminal.c_str()) != nullptr) {
    gView.missingReason = noTerminal + " is set";
    gView.reportOnStderr = false;
    return false;
  }
  gView.fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (gView.fd < 0) {
    gView.missingReason = "there is no terminal (the program has no controlling terminal)";
    return false;
  }
  gView.haveSaved = ::tcgetattr(gView.fd, &gView.saved) == 0;
  if (!LoadDescription()) {
    CloseTerminal();
    return false;
  }
  // Without cursor addressing the screen cannot be drawn.
  if (Capability("cup") == nullptr) {
    const char* type = std::getenv("TERM");
    gView.missingReason = std::string("the terminal (TERM=") + (type ? type : "") + ") cannot place the cursor";
    CloseTerminal();
    return false;
  }
  // Resizes are noted by the program's own handler.
  WatchTerminalResize();
  (void)TakeTerminalResize();
  TakeSize();
  TakeStrings();
  SetUpColours();
  PrepareSignalBytes();
  gView.running = RunningModes(gView.saved);
  if (gView.haveSaved) ::tcsetattr(gView.fd, TCSADRAIN, &gView.running);
  gView.state = ViewState::Active;
  HandleStopSignal(true);
  SetFinalCleanup(AtProgramEnd);
  static bool atExitInstalled = false;
  if (!atExitInstalled) {
    std::atexit(AtProgramEnd);
    atExitInstalled = true;
  }
  SetFatalSignalCleanup(ResetAfterFatalSignal);
  gView.drawnOnce = false;
  gView.top = gView.left = 1;
  gView.row = gView.column = gView.attr = gView.cursorShown = -1;
  // Sent with the first drawing.
  gView.frame = gView.strings.enter;
  BlankTerminal();
  return true;
}

// Starts the view when it may; true while it is active.
bool Started() {
  if (gView.state == ViewState::Allowed && !Start()) {
    gView.state = ViewState::Ended;
    if (gView.reportOnStderr) {
      // TERM comes from outside: no control character of it reaches the terminal.
      WriteStderrLine("no local view: " + gView.missingReason + ".");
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
  // Attributes off and the terminal's own colours on the bottom row, the
  // cursor there and shown, the normal screen back.
  const TerminalStrings& t = gView.strings;
  gView.frame += t.normal;
  gView.attr = -1;
  if (gView.colours) gView.frame += t.originalColours;
  Move(gView.height - 1, 0);
  if (gView.colours) gView.frame += t.eraseLine;
  SetCursorShown(true);
  gView.frame += t.leave;
  gView.frame += '\r';
  SendFrame();
  if (gView.haveSaved) ::tcsetattr(gView.fd, TCSADRAIN, &gView.saved);
  HandleStopSignal(false);
  gView.state = ViewState::Ended;
  if (leaveText) {
    if (gView.alternateScreen) {
      (void)WriteAll(gView.fd, ScreenText(gView.fd));
    } else {
      // The drawn text stays on this terminal: the cursor goes to the line
      // below it, so that what follows does not cover it.
      int below = LastTextRow();
      if (gView.height < TextScreen::kRows) below = gView.height;
      gView.row = gView.column = -1;
      if (below < gView.height) {
        Move(below, 0);
      } else {
        Move(gView.height - 1, 0);
        gView.frame += "\r\n";
      }
      SendFrame();
    }
  }
  CloseTerminal();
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

}  // namespace doorkit

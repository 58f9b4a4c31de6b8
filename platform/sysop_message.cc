// SPDX-License-Identifier: MIT
#include "doorkit/platform/sysop_message.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "doorkit/platform/clock.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/controlling_terminal.h"
#include "doorkit/platform/cp437.h"
#include "doorkit/platform/error_log_file.h"
#include "doorkit/platform/fatal_signal.h"
#include "doorkit/platform/file_ops.h"
#include "doorkit/platform/program_path.h"
#include "doorkit/platform/terminal_view.h"
#include "doorkit/platform/write_all.h"

namespace doorkit {

namespace {

constexpr std::size_t kSourceMax = 30;
constexpr int kStderrWaitMs = 1000;  // a stderr nobody reads does not hold up the end

std::string gSource;
std::vector<int> gCallerFds;  // the caller's line, as the door has it

bool Stat(int fd, struct stat& st) { return fd >= 0 && ::fstat(fd, &st) == 0; }

bool NoLocalView() {
  return TerminalViewFd() < 0;  // a view that can start has started now
}

void AppendRecord(const std::vector<std::string>& lines) {
  ErrorLogFile log = OpenErrorLogFile();
  WriteErrorLogLine(log, SysopRecordHeader());
  for (const std::string& line : lines) WriteErrorLogLine(log, PrintableLine(line));
  CloseErrorLogFile(log);  // a failure loses the record, and only that
}

}  // namespace

// Which stderr is the caller's line, or may be before the line is known:
// - any, on a terminal a board made for the door (rule in
//   platform/controlling_terminal.h): stderr is that terminal, or a pipe
//   the board may show the caller as well as log (one does);
// - another terminal that is standard input or output: a board may hand a
//   terminal over without making it the door's own;
// - a pipe or socket that is standard input's or output's while standard
//   input is no terminal but may carry a caller: a board relaying the door's
//   output. (Standard input at the sysop's terminal, stderr into a pipe:
//   "a-door ... 2>&1 | tee", which is the sysop's.)
// - any descriptor the door uses as the caller's line.
// A regular file, /dev/null or a board's log (a pipe, the journal's socket)
// is written.
bool StderrIsCallersLine() {
  struct stat err {};
  if (!Stat(2, err)) return true;  // nothing to write to
  for (int fd : gCallerFds)
    if (SameOpenFile(2, fd)) return true;
  if (ControllingTerminalOwner() == TerminalOwner::Board) return true;
  if (S_ISREG(err.st_mode)) return false;
  const bool sharesStdio = SameOpenFile(2, 0) || SameOpenFile(2, 1);
  if (::isatty(2)) return !IsControllingTerminal(2) && sharesStdio;
  return sharesStdio && !::isatty(0) && CanCarryCaller(0);
}

void SetSysopMessageSource(std::string_view source) {
  gSource = PrintableLine(source.substr(0, kSourceMax));
  SetFatalSignalSource(gSource);
}

void SetCallerLineDescriptor(int fd) {
  if (fd >= 0) gCallerFds.push_back(fd);
}

// Text from files is the PC's or the file system's (UTF-8): what decodes as
// UTF-8 stays, every other byte is a PC character and becomes its UTF-8.
// Control characters become "?"; a C1 control (80h-9Fh, or its UTF-8 form)
// becomes the glyphs of its bytes as PC characters, so none passes.
std::string SysopRecordHeader() {
  const CalendarDate d = GetDate();
  const TimeOfDay t = GetTimeOfDay();
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, t.hour, t.minute,
                t.second);
  return std::string(ProgramName()) + " - " + (gSource.empty() ? std::string() : gSource + " - ") + date;
}

void EchoToSysop(const std::vector<std::string>& lines) {
  if (!NoLocalView() || StderrIsCallersLine()) return;
  const std::string name(ProgramName());
  const std::string prefix = gSource.empty() ? name + ": " : name + " " + gSource + ": ";
  std::string text;
  for (const std::string& line : lines) text += prefix + PrintableLine(line) + "\n";
  (void)WriteAll(2, text, kStderrWaitMs);
}

void SysopMessageElsewhere(const std::vector<std::string>& lines) {
  EchoToSysop(lines);
  AppendRecord(lines);
}

void ReportToSysop(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) ConsoleWriteLine(line);
  SysopMessageElsewhere(lines);
}

}  // namespace doorkit

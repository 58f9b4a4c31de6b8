#include "platform/sysop_message.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/controlling_terminal.h"
#include "platform/error_log_file.h"
#include "platform/file_ops.h"
#include "platform/fatal_signal.h"
#include "platform/terminal_view.h"
#include "platform/write_all.h"

namespace {

constexpr std::size_t kSourceMax = 30;
constexpr int kStderrWaitMs = 1000;  // a stderr nobody reads does not hold up the end

std::string gSource;
int gCallerFd = -1;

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

// A board that runs the door on its standard input and output hands it one
// terminal, socket or pipe for all three; stderr is then that line. A
// standard input that cannot carry a caller (not open, /dev/null, a file)
// says the output is no line either.
bool StderrIsCallersLine() {
  struct stat err {};
  if (!Stat(2, err)) return true;  // nothing to write to
  if (SameOpenFile(2, gCallerFd)) return true;
  if (!CanCarryCaller(0)) return false;
  return SameOpenFile(2, 0) || SameOpenFile(2, 1);
}

void SetSysopMessageSource(std::string_view source) {
  gSource = PrintableLine(source.substr(0, kSourceMax));
  SetFatalSignalSource(gSource);
}

void SetCallerLineDescriptor(int fd) { gCallerFd = fd; }

std::string PrintableLine(std::string_view line) {
  std::string out(line);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  return out;
}

std::string SysopRecordHeader() {
  const CalendarDate d = GetDate();
  const TimeOfDay t = GetTimeOfDay();
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, t.hour, t.minute,
                t.second);
  return "ZEZERAD - " + (gSource.empty() ? std::string() : gSource + " - ") + date;
}

void EchoToSysop(const std::vector<std::string>& lines) {
  if (!NoLocalView() || StderrIsCallersLine()) return;
  const std::string prefix = gSource.empty() ? "ZEZERAD: " : "ZEZERAD " + gSource + ": ";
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

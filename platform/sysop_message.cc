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
#include "doorkit/platform/stderr_lines.h"
#include "doorkit/platform/terminal_view.h"

namespace doorkit {

namespace {

// Sends the sysop's messages to up to three places: the console, stderr and the error log.
// ReportToSysop writes the console and passes the lines to SysopMessageElsewhere, which echoes to
// stderr and then appends a log record. The source set beforehand names the sender in both the
// stderr prefix and the record header.
constexpr std::size_t kSourceMax = 30;

std::string gSource;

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

void SetSysopMessageSource(std::string_view source) {
  // The cut counts the bytes given, before conversion, so the stored text may be longer than 30.
  gSource = PrintableLine(source.substr(0, kSourceMax));
  SetFatalSignalSource(gSource);
}

std::string SysopRecordHeader() {
  const CalendarDate d = GetDate();
  const TimeOfDay t = GetTimeOfDay();
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, t.hour, t.minute,
                t.second);
  // An empty source drops its separator too, leaving the program's name, " - " and the time.
  return std::string(ProgramName()) + " - " + (gSource.empty() ? std::string() : gSource + " - ") + date;
}

void EchoToSysop(const std::vector<std::string>& lines) {
  // Either condition alone silences the echo; the log record does not depend on them.
  if (!NoLocalView() || StderrIsCallersLine()) return;
  const std::string name(ProgramName());
  // With the source "Node 3" a line begins "Lantern Node 3: ", without one "Lantern: ".
  const std::string prefix = gSource.empty() ? name + ": " : name + " " + gSource + ": ";
  WriteStderrLines(prefix, lines);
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

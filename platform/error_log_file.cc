// SPDX-License-Identifier: MIT
#include "doorkit/platform/error_log_file.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "doorkit/platform/controlling_terminal.h"
#include "doorkit/platform/fault_codes.h"
#include "doorkit/platform/file_lookup.h"
#include "doorkit/platform/file_ops.h"
#include "doorkit/platform/stderr_lines.h"
#include "doorkit/platform/terminal_view.h"
#include "doorkit/platform/text_file.h"
#include "doorkit/platform/write_as_owner.h"

namespace doorkit {

namespace {


// Why the log did not take a record, for the sysop.
std::string WhyNotLogged(const ErrorLogFile& log) {
  const int err = log.why;
  if (err == ELOOP) {
    if (std::string link = WhyLinkNotFollowed(log.path); !link.empty()) return link;
  }
  if (err == EFBIG)
    return "the record would run past the file-size limit of " + std::to_string(FileSizeLimit()) +
           " bytes the program runs under";
  return SystemErrorText(err);
}

// Without the terminal view the record's lines have gone to stderr already
// (platform/sysop_message.h), and the reason follows them; with it they are
// on the program's screen, which goes at the end: they are told on stderr
// with the reason once the terminal is back. A stderr that is the caller's
// line is not written.
void TellWhyNotLogged(const ErrorLogFile& log) {
  if (TerminalViewFd() < 0) {
    if (StderrIsCallersLine()) return;
    WriteStderrLine(log.path + " did not take the record above: " + WhyNotLogged(log));
    return;
  }
  std::string lines;
  for (std::size_t at = 0; at < log.record.size();) {
    std::size_t end = log.record.find("\r\n", at);
    if (end == std::string::npos) end = log.record.size();
    lines += (lines.empty() ? "" : " | ") + log.record.substr(at, end - at);
    at = end + 2;
  }
  NoteFileRefusal(log.path + " did not take this record (" + WhyNotLogged(log) + "): " + lines);
}

}  // namespace

ErrorLogFile OpenErrorLogFile(std::string_view name) {
  ErrorLogFile log;
  log.path = LookupFile("", name);
  AsProgramUser own;
  int err = 0;
  log.fd = OpenAppendFile(log.path, kErrorLogOpenAttempts, err, LinkRule::OwnerMustMatch);
  if (log.fd < 0) {
    log.why = err != 0 ? err : ENOENT;
    // A link the rule refuses is a file the program may not write.
    log.error = log.why == ELOOP && !WhyLinkNotFollowed(log.path).empty() ? FaultAccessDenied : IoErrorCode(log.why, true);
  }
  return log;
}

void WriteErrorLogLine(ErrorLogFile& log, std::string_view line) {
  log.record.append(line);
  log.record += "\r\n";
}

void CloseErrorLogFile(ErrorLogFile& log) {
  if (log.fd >= 0) {
    int err = log.error == 0 ? AppendWhole(log.fd, log.record) : 0;
    const int closed = CloseFile(log.fd, log.error == 0 && err == 0);
    if (err == 0) err = closed;
    log.fd = -1;
    if (err != 0 && log.error == 0) {
      log.error = IoErrorCode(err, true);
      log.why = err;
    }
  }
  if (log.why != 0) TellWhyNotLogged(log);
  log.why = 0;  // told once
}

}  // namespace doorkit

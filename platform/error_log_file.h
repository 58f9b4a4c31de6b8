// SPDX-License-Identifier: MIT
// ERROR.LOG in the current directory: the file that the records of the
// program's ends and of its start-up failures are appended to. Found as
// ERROR.LOG or under any letter case, created as ERROR.LOG when there is none;
// never truncated. Lines end in CR LF.
//
// The log lives in the directory the board chose, which another user may be
// able to write: it is opened with the program's own identity (not the one it
// takes for KESH's files), a link at its name is followed only when the
// link's owner owns the file it leads to, and a record goes in whole or not
// at all (one write at the close, not begun when the file-size limit would
// cut it).
#pragma once

#include <string>
#include <string_view>

namespace doorkit {

struct ErrorLogFile {
  int fd = -1;
  int error = 0;  // the run-time I/O code that ended the logging, 0 while none
  int why = 0;    // the errno value of that failure
  std::string path;
  std::string record;  // the lines written so far, each with CR LF
};

// Opens the log for appending: an existing entry, else a new file, each with
// up to kErrorLogOpenAttempts tries in a row. A missing log is only ever made
// as a new file of its own, never through a link planted at its name. The
// name is ERROR.LOG, or the one given (error.log for KESH's lock report).
constexpr int kErrorLogOpenAttempts = 15;
ErrorLogFile OpenErrorLogFile(std::string_view name = "ERROR.LOG");
// Adds one line to the record.
void WriteErrorLogLine(ErrorLogFile& log, std::string_view line);
// Appends the record with one write, flushes the log to disk and closes it;
// a failure there is a write error, and the record is then not in the file
// at all. Why the log did not take a record is told on stderr (unless stderr
// is the caller's line): at once, after the record's lines that the sysop's
// messages put there when no view shows the screen; or, while the sysop's
// terminal shows the program's screen, with the lines once the terminal is
// back.
void CloseErrorLogFile(ErrorLogFile& log);

}  // namespace doorkit

// ERROR.LOG in the current directory: the file that the records of the
// program's ends and of its start-up failures are appended to. Found as
// ERROR.LOG or under any letter case, created as ERROR.LOG when there is none;
// never truncated. Lines end in CR LF.
#pragma once

#include <string_view>

struct ErrorLogFile {
  int fd = -1;
  int error = 0;  // the run-time I/O code that ended the logging, 0 while none
};

// Opens the log for appending: an existing entry, else a new file, each with
// up to kErrorLogOpenAttempts tries in a row. A missing log is only ever made
// as a new file of its own, never through a link planted at its name.
constexpr int kErrorLogOpenAttempts = 15;
ErrorLogFile OpenErrorLogFile();
// Writes one line with CR LF; after a failure nothing more is written.
void WriteErrorLogLine(ErrorLogFile& log, std::string_view line);
// Flushes the log to disk and closes it; a failure there is a write error.
void CloseErrorLogFile(ErrorLogFile& log);

/*
 * Appends lines to the error log and holds the first failure in the log's error field: once that
 * is set, later lines are dropped and closing keeps it.
 */
#include "platform/error_log_file.h"

#include <cerrno>
#include <string>

#include "platform/file_lookup.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"
#include "platform/write_all.h"

ErrorLogFile OpenErrorLogFile() {
  ErrorLogFile log;
  int err = 0;
  log.fd = OpenAppendFile(LookupFile("", "ERROR.LOG"), kErrorLogOpenAttempts, err);
  if (log.fd < 0) log.error = IoErrorCode(err != 0 ? err : ENOENT, true);
  return log;
}

void WriteErrorLogLine(ErrorLogFile& log, std::string_view line) {
  if (log.error != 0) return;
  std::string bytes(line);
  bytes += "\r\n";
  const int err = WriteAll(log.fd, bytes);
  if (err != 0) log.error = IoErrorCode(err, true);
}

void CloseErrorLogFile(ErrorLogFile& log) {
  if (log.fd < 0) return;
  // After an earlier error the flush is skipped, but the descriptor is still closed.
  const int err = CloseFile(log.fd, log.error == 0);
  if (err != 0 && log.error == 0) log.error = IoErrorCode(err, true);
  log.fd = -1;
}

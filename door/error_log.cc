#include "door/error_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_lookup.h"
#include "platform/program_stop.h"
#include "platform/text.h"
#include "platform/text_file.h"

namespace {

constexpr int kOpenAttempts = 15;
constexpr const char* kLogName = "ERROR.LOG";
// The first line of every exit-reason record in the file.
constexpr const char* kExitRecordHeader = "ZEZERAD - Program Termination Record";

struct LogFile {
  int fd = -1;
  int error = 0;  // the I/O error that ended the logging, 0 while none
};

// Opens ERROR.LOG in the current directory: an existing entry for appending,
// else a new file; each with up to 15 attempts in a row. The existence test
// is made again before creating, so an entry that exists but cannot be opened
// is never created anew.
LogFile OpenLog() {
  LogFile log;
  int lastErrno = 0;
  std::string found = LookupFile("", kLogName);
  if (PathExists(found)) {
    for (int i = 0; i < kOpenAttempts && log.fd < 0; ++i) {
      log.fd = ::open(found.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      if (log.fd < 0) lastErrno = errno;
    }
  }
  if (log.fd < 0) {
    found = LookupFile("", kLogName);
    if (!PathExists(found)) {
      // Never truncating: should another node create it at the same moment,
      // its record stays and this one follows it.
      for (int i = 0; i < kOpenAttempts && log.fd < 0; ++i) {
        log.fd = ::open(kLogName, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (log.fd < 0) lastErrno = errno;
      }
    }
  }
  if (log.fd < 0) log.error = IoErrorCode(lastErrno != 0 ? lastErrno : ENOENT, true);
  return log;
}

// Writes one line with CR LF; after a failure nothing more is written.
void WriteLogLine(LogFile& log, const std::string& line) {
  if (log.error != 0) return;
  std::string bytes = line + "\r\n";
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(log.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      log.error = IoErrorCode(n < 0 ? errno : ENOSPC, true);
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

// Flushes to disk and closes; a failure there is a write error as well.
void CloseLog(LogFile& log) {
  if (log.fd < 0) return;
  if (log.error == 0 && ::fsync(log.fd) != 0 && errno != EINVAL && errno != EROFS) log.error = IoErrorCode(errno, true);
  if (::close(log.fd) != 0 && log.error == 0 && errno != EINTR) log.error = IoErrorCode(errno, true);
  log.fd = -1;
}

// A failed log ends the program with that I/O error's code; the exit chain
// goes on from here, so the port is still released and the terminal restored.
void EndWithLogError(const LogFile& log) {
  TerminationState& t = Termination();
  t.exitCode = static_cast<std::int16_t>(log.error);
  t.fault = false;
  t.segment = 0;
  t.offset = 0;
}

// The date, day then month then year, each unpadded and with no separator.
std::string DateLine() {
  CalendarDate d = GetDate();
  return "Date : " + NumberText(d.day) + NumberText(d.month) + NumberText(d.year);
}

void ClearFault() {
  TerminationState& t = Termination();
  t.fault = false;
  t.segment = 0;
  t.offset = 0;
}

}  // namespace

std::string ExitReasonText(std::int16_t code) {
  switch (code) {
    case 0: return "Normal Termination";
    case 1: return "Carrier Lost";
    case 2: return "Time Limit Exceeded";
    case 3: return "User Inactivity Timeout";
    case 4: return "Cannot Find Dorinfo1.def";
    case 5: return "Cannot Find ExitInfo.Bbs";
    case 6: return "Directory Change/Read Error";
    case 7: return "CTS Timeout";
    case 8: return "Forced Exit via RAXIT Semaphore";
    case 9: return "Cannot Find Door.Sys";
    default: return NumberText(code);
  }
}

namespace {

const char* FaultText(std::int16_t code) {
  switch (code) {
    case 2: return "File not found";
    case 3: return "Path not found";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 6: return "Bad file handle";
    case 12: return "Bad file access code";
    case 15: return "Bad drive number";
    case 16: return "Can't remove current dir";
    case 17: return "Can't rename across drives";
    case 100: return "Disk read error, read past eof on Typed File";
    case 101: return "Disk write error";
    case 102: return "File not assigned";
    case 103: return "File not open";
    case 104: return "File not open for input";
    case 105: return "File not open for output";
    case 106: return "Bad numeric format";
    case 150: return "Disk is write-protected";
    case 151: return "Unknown diskette unit";
    case 152: return "Drive not ready";
    case 153: return "Unknown command";
    case 154: return "CRC error in data";
    case 155: return "Bad drive request structure length";
    case 156: return "Disk seek error";
    case 157: return "Unknown diskette type";
    case 158: return "Sector not found";
    case 159: return "Printer out of paper";
    case 160: return "Device write fault";
    case 161: return "Device read fault";
    case 162: return "Hardware failure";
    case 200: return "Division by zero";
    case 201: return "Range check";
    case 202: return "Stack overflow";
    case 203: return "Heap overflow (Not enough memory to run)";
    case 204: return "Bad pointer operation";
    case 205: return "Floating point overflow";
    case 206: return "Floating point underflow";
    case 207: return "Bad floating point operation";
    default: return nullptr;
  }
}

}  // namespace

std::string ErrorCodeText(std::int16_t code) {
  const char* prefix = "UNKNOWN ERROR  :";
  if (code >= 1 && code <= 99) {
    prefix = "DOS ERROR      :";
  } else if (code >= 100 && code <= 149) {
    prefix = "I/O ERROR      :";
  } else if (code >= 150 && code <= 199) {
    prefix = "CRITICAL ERROR :";
  } else if (code >= 200 && code <= 249) {
    prefix = "FATAL ERROR    :";
  }
  const char* text = FaultText(code);
  return std::string(prefix) + (text ? std::string(text) : NumberText(code));
}

std::string HexWord(std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(4, '0');
  for (int i = 3; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    value = static_cast<std::uint16_t>(value >> 4);
  }
  return out;
}

void WriteErrorLog() {
  TerminationState& t = Termination();
  if (!t.fault) {
    if (t.exitCode == 0) return;
    LogFile log = OpenLog();
    WriteLogLine(log, kExitRecordHeader);
    WriteLogLine(log, " ");
    if (log.error != 0) {
      CloseLog(log);
      EndWithLogError(log);
      return;
    }
    const std::string date = DateLine();
    const std::string reason = ExitReasonText(t.exitCode);
    ConsoleWriteLine(date);
    ConsoleWriteLine(" ");
    ConsoleWriteLine("Program Termination");
    ConsoleWriteLine(reason);
    WriteLogLine(log, date);
    WriteLogLine(log, "Program Termination");
    WriteLogLine(log, reason);
    CloseLog(log);
    if (log.error != 0) {
      EndWithLogError(log);
      return;
    }
    Delay(1000);
    ClearFault();
    return;
  }

  LogFile log = OpenLog();
  const std::vector<std::string> lines = {
      DateLine(),
      "Run-time error occurred",
      "Exitcode = " + NumberText(t.exitCode),
      ErrorCodeText(t.exitCode),
      "Address of error:",
      "  Segment: " + HexWord(t.segment),
      "  Offset:  " + HexWord(t.offset),
  };
  for (const std::string& line : lines) ConsoleWriteLine(line);
  for (const std::string& line : lines) WriteLogLine(log, line);
  WriteLogLine(log, std::string(48, '-'));
  CloseLog(log);
  if (log.error != 0) {
    EndWithLogError(log);
    return;
  }
  ClearFault();
}

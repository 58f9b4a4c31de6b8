// SPDX-License-Identifier: MIT
#include "doorkit/door/error_log.h"

#include <string>
#include <vector>

#include "doorkit/door/session.h"
#include "doorkit/platform/clock.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/cp437.h"
#include "doorkit/platform/error_log_file.h"
#include "doorkit/platform/fault_codes.h"
#include "doorkit/platform/program_path.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/sysop_message.h"
#include "doorkit/platform/text.h"
#include "doorkit/platform/text_file.h"

namespace doorkit {

namespace {

// The line of every exit-reason record in the file after the dated line
// that names the node, which every record of the file starts with.
std::string ExitRecordHeader() { return std::string(ProgramName()) + " - Program Termination Record"; }

// A failed log ends the program with that I/O error's code; the exit chain
// goes on from here, so the port is still released and the terminal restored.
void EndWithLogError(const ErrorLogFile& log) {
  // The fault fields are reset along with the new code, so the address and cause of the earlier
  // end are not paired with the log's error.
  TerminationState& t = Termination();
  t.exitCode = static_cast<std::int16_t>(log.error);
  t.fault = false;
  t.segment = 0;
  t.offset = 0;
  t.cause.clear();
}

// The date, day then month then year, each unpadded and with no separator.
std::string DateLine() {
  CalendarDate d = GetDate();
  return "Date : " + NumberText(d.day) + NumberText(d.month) + NumberText(d.year);
}

// The exit reason a record is written for: the exit code, or for an orderly
// end (exit code 0) that the sysop should hear of, its own reason.
std::int16_t LoggedReason(const TerminationState& t) {
  if (t.exitCode == ExitNormal && Door.InactivityExpired) return ExitInactivity;
  return t.exitCode;
}

// Leaves exitCode and recorded alone: the program still ends with its code, and the exit handler
// finds the record done.
void ClearFault() {
  TerminationState& t = Termination();
  t.fault = false;
  t.cause.clear();
  t.segment = 0;
  t.offset = 0;
}

}  // namespace

std::string ExitReasonText(std::int16_t code) {
  switch (code) {
    case ExitNormal: return "Normal Termination";
    case ExitCarrierLost: return "Carrier Lost";
    case ExitTimeLimit: return "Time Limit Exceeded";
    case ExitInactivity: return "User Inactivity Timeout";
    case ExitNoDorinfo: return "Cannot Find Dorinfo1.def";
    case ExitNoExitInfo: return "Cannot Find ExitInfo.Bbs";
    case ExitDirectoryError: return "Directory Change/Read Error";
    case ExitCtsTimeout: return "CTS Timeout";
    case ExitForcedBySemaphore: return "Forced Exit via RAXIT Semaphore";
    case ExitNoDoorSys: return "Cannot Find Door.Sys";
    default: return NumberText(code);
  }
}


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
  const char* text = FaultCodeText(code);
  return std::string(prefix) + (text ? std::string(text) : NumberText(code));
}

// Fills the four digits from the right, lowest four bits first, so leading zeros stay: 0x2F
// becomes "002F".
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
  t.recorded = true;
  if (!t.fault) {
    const std::int16_t reasonCode = LoggedReason(t);
    if (reasonCode == 0) return;
    const std::string date = DateLine();
    const std::string reason = ExitReasonText(reasonCode);
    EchoToSysop({date, "Program Termination", reason});
    ErrorLogFile log = OpenErrorLogFile();
    WriteErrorLogLine(log, SysopRecordHeader());
    WriteErrorLogLine(log, ExitRecordHeader());
    WriteErrorLogLine(log, " ");
    if (log.error != 0) {
      CloseErrorLogFile(log);
      EndWithLogError(log);
      return;
    }
    ConsoleWriteLine(date);
    ConsoleWriteLine(" ");
    ConsoleWriteLine("Program Termination");
    ConsoleWriteLine(reason);
    WriteErrorLogLine(log, date);
    WriteErrorLogLine(log, "Program Termination");
    WriteErrorLogLine(log, reason);
    CloseErrorLogFile(log);
    if (log.error != 0) {
      EndWithLogError(log);
      return;
    }
    Delay(1000);
    ClearFault();
    return;
  }

  std::vector<std::string> lines = {
      DateLine(),
      "Run-time error occurred",
      "Exitcode = " + NumberText(t.exitCode),
      ErrorCodeText(t.exitCode),
      "Address of error:",
      "  Segment: " + HexWord(t.segment),
      "  Offset:  " + HexWord(t.offset),
  };
  // What the program was doing, and what a refused file is when the code
  // alone does not tell: after the record on the screen and on stderr; in the
  // file after the dated line naming the node that opens the record.
  std::vector<std::string> told;
  if (!t.cause.empty()) told.push_back("While " + t.cause);
  if (std::string refusal = TakeFileRefusal(); !refusal.empty()) told.push_back(refusal);
  for (const std::string& line : lines) ConsoleWriteLine(line);
  for (const std::string& line : told) ConsoleWriteLine(line);
  std::vector<std::string> echoed = lines;
  echoed.insert(echoed.end(), told.begin(), told.end());
  EchoToSysop(echoed);
  ErrorLogFile log = OpenErrorLogFile();
  WriteErrorLogLine(log, SysopRecordHeader());
  for (const std::string& line : told) WriteErrorLogLine(log, PrintableLine(line));
  for (const std::string& line : lines) WriteErrorLogLine(log, line);
  WriteErrorLogLine(log, std::string(48, '-'));
  CloseErrorLogFile(log);
  if (log.error != 0) {
    EndWithLogError(log);
    return;
  }
  ClearFault();
}

void ErrorLogExitHandler() {
  if (!Termination().recorded) WriteErrorLog();
}

}  // namespace doorkit

// SPDX-License-Identifier: MIT
#include "doorkit/platform/fatal_signal.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "doorkit/platform/file_lookup.h"
#include "doorkit/platform/file_ops.h"
#include "doorkit/platform/program_path.h"
#include "doorkit/platform/write_as_owner.h"

namespace doorkit {

namespace {

// Leaves a last record in the error log when a fault signal ends the program, then lets the signal
// end it as usual. Normal code prepares the log's name, the UTC offset and the source text
// beforehand; the handler runs the cleanup, formats the record into a stack buffer and appends it.
// Either SetFatalSignalCleanup or RecordFatalSignals installs the handlers, but only the latter
// turns the record on.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP};
constexpr std::size_t kSourceMax = 30;
constexpr int kOpenAttempts = 3;

FatalSignalCleanup gCleanup = nullptr;
volatile sig_atomic_t gRecord = 0;
bool gInstalled = false;
// Made ready outside the handler, which only reads them.
char gSource[kSourceMax + 1] = {};
// Seconds east of UTC, taken in advance because localtime_r may not be called from a signal
// handler.
long gUtcOffset = 0;
std::string gLogName = "ERROR.LOG";

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV, an invalid memory access";
    case SIGBUS: return "SIGBUS, a bus error";
    case SIGILL: return "SIGILL, an illegal instruction";
    case SIGFPE: return "SIGFPE, an arithmetic fault";
    case SIGABRT: return "SIGABRT, the program aborted";
    case SIGSYS: return "SIGSYS, a bad system call";
    case SIGTRAP: return "SIGTRAP, a trace or breakpoint trap";
    default: return "a fatal signal";
  }
}

// Appends text to buffer[at..size), always leaving room for nothing more.
void Put(char* buffer, std::size_t size, std::size_t& at, const char* text) {
  while (*text != '\0' && at < size) buffer[at++] = *text++;
}

// Digits are collected lowest first and then copied out in reverse. The width is a minimum filled
// with zeros: 7 at width 2 gives "07", while 1970 at width 2 would stay whole.
void PutNumber(char* buffer, std::size_t size, std::size_t& at, unsigned long long value, int width) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n < width) digits[n++] = '0';
  while (n > 0 && at < size) buffer[at++] = digits[--n];
}

// The calendar date of a day counted from 1970-01-01 (days may be negative).
void CivilFromDays(long long days, unsigned long long& year, int& month, int& day) {
  // Shifts the count so that years begin on 1 March, which puts the leap day at a year's end. Day
  // 0 becomes 719468: era 4, year 369 of the era, day 306 of that year, which comes out as
  // 1970-01-01.
  days += 719468;
  // Division truncates toward zero, so negative days are moved down first to land in the era
  // before.
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months counted from March as 0: 10 and 11 are January and February, which belong to the next
  // calendar year, hence the 1 added below.
  const long long mp = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<unsigned long long>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

void OnFatalSignal(int sig) {
  const int savedErrno = errno;
  // Runs before the record and whether or not one is wanted, so it does not depend on the log.
  if (gCleanup != nullptr) gCleanup();
  if (gRecord != 0) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char record[256];
    const std::size_t length = FormatFatalSignalRecord(sig, now.tv_sec, gUtcOffset, record, sizeof record);
    int err = 0;
    // The log is opened under the program's own identity, so this has to come before the open.
    ResumeOwnIdentityInSignalHandler();
    const int fd = OpenAppendFile(gLogName, kOpenAttempts, err, LinkRule::OwnerMustMatch);
    // If the log cannot be opened the record is dropped, and the signal still takes its course.
    if (fd >= 0) {
      (void)AppendWhole(fd, std::string_view(record, length), 1000);
      (void)CloseFile(fd, true);
    }
  }
  // The signal is blocked while its handler runs, so the raise below takes effect on return, with
  // the default action. The parent process thus sees a death by that signal, not a normal exit.
  errno = savedErrno;
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void Install() {
  if (gInstalled) return;
  gInstalled = true;
  for (int sig : kFatalSignals) {
    struct sigaction sa {};
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    // The handler is reset on entry, so the same signal does not enter it a second time.
    sa.sa_flags = SA_RESETHAND;
    ::sigaction(sig, &sa, nullptr);
  }
}

void TakeUtcOffset() {
  const std::time_t t = std::time(nullptr);
  // If the conversion fails, the earlier offset stays, 0 at first.
  std::tm local{};
  if (::localtime_r(&t, &local) != nullptr) gUtcOffset = local.tm_gmtoff;
}

}  // namespace

void SetFatalSignalCleanup(FatalSignalCleanup cleanup) {
  gCleanup = cleanup;
  Install();
}

void RecordFatalSignals() {
  TakeUtcOffset();
  gLogName = LookupFile("", "ERROR.LOG");
  // Set last: handlers may already be installed by SetFatalSignalCleanup, and they must not read
  // the log's name while it is being assigned.
  gRecord = 1;
  Install();
}

void SetFatalSignalSource(std::string_view source) {
  std::size_t n = source.size() < kSourceMax ? source.size() : kSourceMax;
  // A cut source ends before the character the cut would split (the text
  // is UTF-8: PrintableLine's).
  while (n > 0 && n < source.size() && (static_cast<unsigned char>(source[n]) & 0xC0) == 0x80) --n;
  std::memcpy(gSource, source.data(), n);
  gSource[n] = '\0';
  // Taken again here, so the offset follows a daylight-saving change up to this call.
  TakeUtcOffset();
}

// Returns the number of bytes written and adds no terminator; text that does not fit is cut at
// size.
std::size_t FormatFatalSignalRecord(int sig, long long epochSeconds, long utcOffsetSeconds, char* buffer,
                                    std::size_t size) {
  std::size_t at = 0;
  const long long local = epochSeconds + utcOffsetSeconds;
  long long days = local / 86400, secondOfDay = local % 86400;
  // The remainder is negative before 1970: local time -3600 gives -3600 seconds on day 0, turned
  // into 82800 on day -1, which is 1969-12-31 23:00:00.
  if (secondOfDay < 0) {
    secondOfDay += 86400;
    --days;
  }
  unsigned long long year = 0;
  int month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  Put(buffer, size, at, ProgramNameText());
  Put(buffer, size, at, " - ");
  // Without a source its separator is left out too.
  if (gSource[0] != '\0') {
    Put(buffer, size, at, gSource);
    Put(buffer, size, at, " - ");
  }
  PutNumber(buffer, size, at, year, 4);
  Put(buffer, size, at, "-");
  PutNumber(buffer, size, at, month, 2);
  Put(buffer, size, at, "-");
  PutNumber(buffer, size, at, day, 2);
  Put(buffer, size, at, " ");
  PutNumber(buffer, size, at, secondOfDay / 3600, 2);
  Put(buffer, size, at, ":");
  PutNumber(buffer, size, at, secondOfDay / 60 % 60, 2);
  Put(buffer, size, at, ":");
  PutNumber(buffer, size, at, secondOfDay % 60, 2);
  Put(buffer, size, at, "\r\nThe program was ended by signal ");
  PutNumber(buffer, size, at, static_cast<unsigned>(sig), 1);
  Put(buffer, size, at, " (");
  Put(buffer, size, at, SignalName(sig));
  Put(buffer, size, at, "): a fault inside the program; what the visit had not yet written back is lost.\r\n");
  return at;
}

}  // namespace doorkit

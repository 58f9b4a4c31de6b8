// SPDX-License-Identifier: MIT
#include "doorkit/platform/fatal_signal.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <ctime>
#include <string>

#include "doorkit/platform/program_path.h"

using namespace doorkit;

namespace {

std::string Record(int sig, long long epoch, long offset) {
  char buffer[256];
  // The string is built from the returned length, so no terminating zero is relied on.
  return std::string(buffer, FormatFatalSignalRecord(sig, epoch, offset, buffer, sizeof buffer));
}

// The record's time is worked out in the handler without the C library's
// time functions; gmtime_r is the oracle for it.
std::string Expected(long long epoch, long offset) {
  // Adding the offset first makes gmtime_r yield local time: 1798763400 is 00:30 UTC on 1 January
  // 2027, and an offset of -3600 gives 23:30 on 31 December 2026.
  const std::time_t local = static_cast<std::time_t>(epoch + offset);
  std::tm tm{};
  ::gmtime_r(&local, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

}  // namespace

TEST(FatalSignalRecord, DatedInLocalTimeAndNamingTheSignal) {
  SetProgramName("Lantern");  // the door's name leads the record
  SetFatalSignalSource("Node 3");
  struct Case {
    const char* name;
    long long epoch;
    long offset;
  } cases[] = {
      {"the epoch", 0, 0},
      {"a morning in winter", 1798180200, 3600},
      {"behind UTC, across midnight and the year", 1798763400, -3600},
      {"a leap day", 1835395200, 0},
      {"the day after February 28 of a century that is no leap year", 4107542400, 0},
      {"far ahead of UTC", 1798180200, 14 * 3600},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Record(SIGSEGV, c.epoch, c.offset),
              "Lantern - Node 3 - " + Expected(c.epoch, c.offset) +
                  "\r\nThe program was ended by signal 11 (SIGSEGV, an invalid memory access): a fault inside the "
                  "program; what the visit had not yet written back is lost.\r\n")
        << c.name;
  }
  EXPECT_NE(Record(SIGABRT, 0, 0).find("signal 6 (SIGABRT, the program aborted)"), std::string::npos);
  SetFatalSignalSource("");
  EXPECT_EQ(Record(SIGBUS, 0, 0).rfind("Lantern - 1970-01-01 00:00:00\r\n", 0), 0u);
  // A source longer than the record keeps is cut before a character, never
  // inside one: 29 letters and an e with an accent (two bytes) keep the 29.
  SetFatalSignalSource(std::string(29, 'x') + "\xc3\xa9");
  EXPECT_EQ(Record(SIGBUS, 0, 0).rfind("Lantern - " + std::string(29, 'x') + " - 1970", 0), 0u);
  SetFatalSignalSource("");
}

TEST(FatalSignalRecord, NeverRunsPastTheBuffer) {
  char buffer[40];
  std::memset(buffer, '#', sizeof buffer);
  // The record is longer than 30 bytes, so it is cut at the size passed in, and the byte right
  // behind keeps its '#'.
  EXPECT_EQ(FormatFatalSignalRecord(SIGSEGV, 0, 0, buffer, 30), 30u);
  EXPECT_EQ(buffer[30], '#');
}

// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "doorkit/door/error_log.h"
#include "doorkit/platform/clock.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/sysop_message.h"
#include "doorkit/platform/test_hooks.h"
#include "support/console_text.h"
#include "support/door_state.h"
#include "support/scratch_dir.h"

using namespace doorkit;

namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh directory of its own, as ERROR.LOG is written in
// the current directory.
class ErrorLogTest : public ::testing::Test {
 protected:
  // The members dir_ and cwd_ are built before SetUp runs, so the working directory is already the
  // scratch one here.
  void SetUp() override {
    support::ResetDoorState({12, 0, 0, 0});
    // The fixed time and date make the expected records constant; a pause moves this clock on, so
    // the tests can measure it exactly.
    UseTestClock({12, 0, 0}, {2026, 3, 7});
  }
  void TearDown() override { support::RestoreDoorState(); }
  static std::string Log(const char* name = "ERROR.LOG") { return support::ReadFile(name); }
  // Replaces the whole termination state, so anything else a test wants in it, such as the cause,
  // has to be set after this call.
  static void Fault(std::int16_t code, std::uint16_t segment, std::uint16_t offset) {
    Termination() = TerminationState{code, true, segment, offset, {}, false};
  }
  static std::string Row(int row) { return support::Row(row); }

  // Must stay declared before cwd_, which takes its path; destruction runs in reverse, so cwd_
  // goes before the directory does.
  support::ScratchDir dir_{"zz_errorlog"};
  support::WorkingDir cwd_{dir_.path()};
};

// Every record opens with the dated line (the node's name when there is one).
const char kExitRecord[] =
    "ZEZERAD - 2026-03-07 12:00:00\r\n"
    "ZEZERAD - Program Termination Record\r\n"
    " \r\n"
    "Date : 732026\r\n"
    "Program Termination\r\n"
    "255\r\n";

// The dated line that names the node opens each fault in the file.
const char kFaultHeader[] = "ZEZERAD - 2026-03-07 12:00:00\r\n";
// Kept apart from the dated line because a "While ..." line may come between the two. The date is
// day, month and year run together without padding: 7, 3 and 2026 give 732026.
const char kFaultRecord[] =
    "Date : 732026\r\n"
    "Run-time error occurred\r\n"
    "Exitcode = 201\r\n"
    "FATAL ERROR    :Range check\r\n"
    "Address of error:\r\n"
    "  Segment: 0000\r\n"
    "  Offset:  001F\r\n"
    "------------------------------------------------\r\n";

TEST_F(ErrorLogTest, CleanEndLeavesNoTrace) {
  std::int64_t start = MonotonicMs();
  WriteErrorLog();
  EXPECT_FALSE(fs::exists("ERROR.LOG"));
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(MonotonicMs(), start);  // no pause
}

TEST_F(ErrorLogTest, ExitReasonRecordInFileAndOnScreen) {
  Termination().exitCode = 255;
  std::int64_t start = MonotonicMs();
  WriteErrorLog();
  EXPECT_EQ(Log(), kExitRecord);
  // The screen starts at the date; the two ZEZERAD lines go to the file only.
  EXPECT_EQ(Row(1), "Date : 732026");
  EXPECT_EQ(Row(2), "");  // the line of one blank
  EXPECT_EQ(ConsoleRowText(2).substr(0, 1), " ");
  EXPECT_EQ(Row(3), "Program Termination");
  EXPECT_EQ(Row(4), "255");
  EXPECT_EQ(MonotonicMs() - start, 1000);
  EXPECT_EQ(Termination().exitCode, 255);
  // A second record follows the first, header and all, a second later.
  WriteErrorLog();
  std::string second = kExitRecord;
  // Only the dated line carries a time. The first call's pause of 1000 ms moved the clock from
  // 12:00:00 to 12:00:01.
  second.replace(second.find("12:00:00"), 8, "12:00:01");
  EXPECT_EQ(Log(), std::string(kExitRecord) + second);
}

TEST_F(ErrorLogTest, FaultRecordAppendedAndFaultCleared) {
  std::ofstream("ERROR.LOG", std::ios::binary) << "earlier record\r\n";
  Fault(201, 0, 0x1F);
  std::int64_t start = MonotonicMs();
  WriteErrorLog();
  EXPECT_EQ(Log(), std::string("earlier record\r\n") + kFaultHeader + kFaultRecord);
  // The screen shows the first seven lines of the record. For row i + 1 the inner loop skips i
  // line ends of two characters each, so i = 2 lands on "Exitcode = 201".
  for (int i = 0; i < 7; ++i) {
    std::string line(kFaultRecord);
    std::size_t from = 0;
    for (int k = 0; k < i; ++k) from = line.find("\r\n", from) + 2;
    EXPECT_EQ(Row(i + 1), line.substr(from, line.find("\r\n", from) - from));
  }
  EXPECT_EQ(Row(8), "");  // no hyphens on the screen
  EXPECT_FALSE(Termination().fault);
  // The code outlives the cleared fault flag, which is why the next call reports 201 as an exit
  // reason.
  EXPECT_EQ(Termination().exitCode, 201);
  EXPECT_EQ(MonotonicMs(), start);  // a fault record has no pause
  // Cleared: a second call leaves an exit-reason record, no second fault.
  WriteErrorLog();
  // The first fault's "Run-time" begins at offset 62 (16 for the earlier record, 31 for the dated
  // line, 15 for the date), so a search from 100 can find only a second one.
  EXPECT_EQ(Log().find("Run-time", 100), std::string::npos);
  EXPECT_NE(Log().find("Program Termination\r\n201\r\n"), std::string::npos);
}

TEST_F(ErrorLogTest, FaultNamesWhatTheProgramWasDoingAndTheNode) {
  SetSysopMessageSource("Node 4");
  Fault(201, 0, 0x1F);
  Termination().cause = "reading /kesh/info.4";
  WriteErrorLog();
  SetSysopMessageSource("");
  // In the file the cause stands directly under the dated line, ahead of the record; on the screen
  // it comes last, below the offset.
  EXPECT_EQ(Log(), std::string("ZEZERAD - Node 4 - 2026-03-07 12:00:00\r\nWhile reading /kesh/info.4\r\n") +
                       kFaultRecord);
  EXPECT_EQ(Row(7), "  Offset:  001F");
  EXPECT_EQ(Row(8), "While reading /kesh/info.4");
  EXPECT_EQ(Termination().cause, "");
}

// Unlike WriteErrorLog, which appends a record each time it is called with a nonzero exit code,
// the handler adds nothing once the end is on file.
TEST_F(ErrorLogTest, LastHandlerRecordsOnlyAnEndNotYetRecorded) {
  Termination().exitCode = 12;
  ErrorLogExitHandler();
  EXPECT_NE(Log().find("Program Termination\r\n12\r\n"), std::string::npos);
  const std::string once = Log();
  ErrorLogExitHandler();  // the module's handler or this one has written it
  EXPECT_EQ(Log(), once);
}

TEST_F(ErrorLogTest, FoundIgnoringCaseIsAppendedTo) {
  std::ofstream("error.log", std::ios::binary) << "x\r\n";
  Termination().exitCode = 1;
  WriteErrorLog();
  // The existing lower-case file is used under its own name, with no second log beside it.
  EXPECT_FALSE(fs::exists("ERROR.LOG"));
  EXPECT_EQ(Log("error.log").substr(0, 3), "x\r\n");
  EXPECT_NE(Log("error.log").find("Carrier Lost\r\n"), std::string::npos);
}

TEST_F(ErrorLogTest, UnopenableLogEndsWithItsIoError) {
  fs::create_directory("ERROR.LOG");  // exists, but cannot be opened for appending
  // Code 2 differs from the expected 5, so the check below shows that the failed open replaced the
  // fault's own code.
  Fault(2, 1, 2);
  WriteErrorLog();
  EXPECT_EQ(Termination().exitCode, 5);
  EXPECT_TRUE(fs::is_directory("ERROR.LOG"));  // never created anew
  EXPECT_EQ(Row(1), "Date : 732026");          // the screen lines came first
  // Both the screen and the state are cleared, so neither the old rows nor the earlier 5 can
  // satisfy the second half. An exit-reason record writes to the file first, a fault record to the
  // screen first.
  ResetConsoleForTests();
  Termination() = TerminationState{};
  Termination().exitCode = 3;
  WriteErrorLog();
  EXPECT_EQ(Termination().exitCode, 5);
  EXPECT_EQ(Row(1), "");  // the first file write failed before the screen lines
}

// A code without a text of its own is given as its plain decimal number, sign included.
TEST(ErrorLogTexts, ExitReasons) {
  struct Case {
    std::int16_t code;
    const char* text;
  } cases[] = {{0, "Normal Termination"}, {1, "Carrier Lost"},     {7, "CTS Timeout"},
               {8, "Forced Exit via RAXIT Semaphore"}, {9, "Cannot Find Door.Sys"},
               {10, "10"},              {255, "255"},              {-3, "-3"}};
  for (const Case& c : cases) EXPECT_EQ(ExitReasonText(c.code), c.text) << c.code;
}

// The cases sit on both sides of the class limits: 99 and 100 part DOS from I/O errors, 149 and
// 150 part I/O from critical ones. A code without a text keeps its class and shows its number, and
// each class name is padded to 15 columns before the colon.
TEST(ErrorLogTexts, FaultClassesAndTexts) {
  struct Case {
    std::int16_t code;
    const char* text;
  } cases[] = {
      {2, "DOS ERROR      :File not found"},
      {18, "DOS ERROR      :18"},
      {99, "DOS ERROR      :99"},
      {100, "I/O ERROR      :Disk read error, read past eof on Typed File"},
      {149, "I/O ERROR      :149"},
      {150, "CRITICAL ERROR :Disk is write-protected"},
      {162, "CRITICAL ERROR :Hardware failure"},
      {201, "FATAL ERROR    :Range check"},
      {203, "FATAL ERROR    :Heap overflow (Not enough memory to run)"},
      {215, "FATAL ERROR    :215"},
      {250, "UNKNOWN ERROR  :250"},
      {300, "UNKNOWN ERROR  :300"},
      {0, "UNKNOWN ERROR  :0"},
      {-1, "UNKNOWN ERROR  :-1"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorCodeText(c.code), c.text) << c.code;
}

// Four upper-case digits with leading zeros, the form of the segment and offset lines in a fault
// record.
TEST(ErrorLogTexts, HexWord) {
  struct Case {
    std::uint16_t value;
    const char* text;
  } cases[] = {{0, "0000"}, {0x1F, "001F"}, {0xABCD, "ABCD"}, {0xFFFF, "FFFF"}, {0x0100, "0100"}};
  for (const Case& c : cases) EXPECT_EQ(HexWord(c.value), c.text) << c.value;
}

}  // namespace

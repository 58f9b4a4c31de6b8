// SPDX-License-Identifier: MIT
// SFDOORS.DAT, JUMPER.DAT, TRIBBS.SYS and info.bbs.
#include <map>

#include "doorkit/doorconfig/drop_file.h"
#include "doorkit/platform/test_hooks.h"
#include "fixture.h"

using namespace doorkit;

namespace {

// Checks the readers of SFDOORS.DAT, JUMPER.DAT, TRIBBS.SYS and info.bbs, above all how each
// decides between local and remote and between plain and ANSI. Each format's test holds a complete
// base file and a table of LinesRow, and passes both to CheckRows. CheckRows writes, reads and
// compares one file per row, using the formatter the test hands it. The last test checks the
// message shown before a file is opened.
struct LinesRow {
  const char* what;
  std::map<int, std::string> lines;
  const char* expected;
};

// Reads each row's file (the base lines with the row's replacements) and
// compares what the reader leaves.
template <std::size_t N>
void CheckRows(DoorConfigTest* test, std::uint8_t type, const char* file, const std::vector<std::string>& base,
               const LinesRow (&rows)[N], std::string (*fields)(const CallerDetails&)) {
  for (const LinesRow& row : rows) {
    SCOPED_TRACE(std::string(file) + ": " + row.what);
    // A new copy for each row keeps one row's replacements out of the next.
    std::vector<std::string> lines = base;
    // Line numbers start at 1, so {10, "true"} changes lines[9]. The number must lie within the
    // base file.
    for (const auto& [number, text] : row.lines) lines[static_cast<std::size_t>(number - 1)] = text;
    test->WriteFile(file, DoorConfigTest::CrLf(lines));
    test->PrepareDropRead(type);
    EXPECT_EQ(fields(ReadDropFile(test->drop)), row.expected);
  }
}

}  // namespace

using OtherReadersTest = DoorConfigTest;

TEST_F(OtherReadersTest, SfdoorsDat) {
  const std::vector<std::string> base = {"1", "jane doe", "pw", "x", "2400", "1", "50", "x", "x", "TRUE", "30"};
  const LinesRow rows[] = {
      {"remote ANSI", {}, "port=1 local=0 baud=2400 name=JANE|DOE sec=30 min=50 gfx=3 ansi=1"},
      {"speed 0 on port 1 is remote", {{5, "0"}}, "port=1 local=0 baud=0 name=JANE|DOE sec=30 min=50 gfx=3 ansi=1"},
      {"port 0 is local", {{6, "0"}}, "port=0 local=1 baud=2400 name=JANE|DOE sec=30 min=50 gfx=3 ansi=1"},
      {"true is upper-cased first", {{10, "true"}}, "port=1 local=0 baud=2400 name=JANE|DOE sec=30 min=50 gfx=3 ansi=1"},
      {"FALSE is plain", {{10, "FALSE"}}, "port=1 local=0 baud=2400 name=JANE|DOE sec=30 min=50 gfx=1 ansi=0"},
  };
  CheckRows(this, BbsSpitfire, "SFDOORS.DAT", base, rows, DoorConfigTest::CallerFields);
}

TEST_F(OtherReadersTest, JumperDat) {
  const std::vector<std::string> base = {"x", "x",  "x", "x", "jim", "beam", "x",     "40",
                                         "2", "9600", "x", "x", "x",   "x",    "FALSE", "TRUE"};
  const LinesRow rows[] = {
      {"ANSI", {}, "port=2 local=0 baud=9600 name=JIM|BEAM sec=0 min=40 gfx=3 ansi=1"},
      {"graphics without ANSI", {{15, "TRUE"}, {16, "FALSE"}},
       "port=2 local=0 baud=9600 name=JIM|BEAM sec=0 min=40 gfx=2 ansi=0"},
      {"both TRUE", {{15, "TRUE"}}, "port=2 local=0 baud=9600 name=JIM|BEAM sec=0 min=40 gfx=3 ansi=1"},
      {"both FALSE", {{16, "FALSE"}}, "port=2 local=0 baud=9600 name=JIM|BEAM sec=0 min=40 gfx=1 ansi=0"},
      {"lower-case true is not TRUE", {{16, "true"}}, "port=2 local=0 baud=9600 name=JIM|BEAM sec=0 min=40 gfx=1 ansi=0"},
      {"port 0 is local", {{9, "0"}}, "port=0 local=1 baud=9600 name=JIM|BEAM sec=0 min=40 gfx=3 ansi=1"},
      {"speed 0 is local", {{10, "0"}}, "port=2 local=1 baud=0 name=JIM|BEAM sec=0 min=40 gfx=3 ansi=1"},
  };
  CheckRows(this, Bbs2am, "JUMPER.DAT", base, rows, DoorConfigTest::CallerFields);
}

namespace {
// Adds the locked speed and the node, which CallerFields leaves out. The signature must match the
// function pointer that CheckRows takes.
std::string TribbsFields(const CallerDetails& c) {
  return DoorConfigTest::CallerFields(c) + " lock=" + std::to_string(c.LockedBaud) +
         " node=" + std::to_string(c.NodeNumber);
}
}  // namespace

TEST_F(OtherReadersTest, TribbsSys) {
  const std::vector<std::string> base = {"1", "bob smith", "pw", "x", "x", "Y", "25", "x", "x", "x",
                                         "3", "1", "14400", "38400"};
  const LinesRow rows[] = {
      {"the port speed wins", {}, "port=1 local=0 baud=38400 name=BOB|SMITH sec=0 min=25 gfx=3 ansi=1 lock=38400 node=3"},
      {"port speed 0 is local", {{14, "0"}},
       "port=1 local=1 baud=0 name=BOB|SMITH sec=0 min=25 gfx=3 ansi=1 lock=0 node=3"},
      {"connect speed 0 is local", {{13, "0"}},
       "port=1 local=1 baud=38400 name=BOB|SMITH sec=0 min=25 gfx=3 ansi=1 lock=38400 node=3"},
      {"port 0 is local", {{12, "0"}},
       "port=0 local=1 baud=38400 name=BOB|SMITH sec=0 min=25 gfx=3 ansi=1 lock=38400 node=3"},
      {"lower-case y is not ANSI", {{6, "y"}},
       "port=1 local=0 baud=38400 name=BOB|SMITH sec=0 min=25 gfx=1 ansi=0 lock=38400 node=3"},
  };
  CheckRows(this, BbsTribbs, "TRIBBS.SYS", base, rows, TribbsFields);
}

TEST_F(OtherReadersTest, InfoBbs) {
  const std::vector<std::string> base = {"Jane Q Public", "38400", "2", "60", "FALSE", "x", "90", "TRUE", "x"};
  const LinesRow rows[] = {
      {"remote ANSI", {}, "port=2 local=0 baud=38400 name=JANE|QPUBLIC sec=60 min=90 gfx=3 ansi=1"},
      {"true makes it local", {{5, "true"}}, "port=2 local=1 baud=38400 name=JANE|QPUBLIC sec=60 min=90 gfx=3 ansi=1"},
      {"lower-case true is not ANSI", {{8, "true"}},
       "port=2 local=0 baud=38400 name=JANE|QPUBLIC sec=60 min=90 gfx=1 ansi=0"},
      {"port 0 leaves the session remote", {{3, "0"}},
       "port=0 local=0 baud=38400 name=JANE|QPUBLIC sec=60 min=90 gfx=3 ansi=1"},
      {"the name ends after 25 characters", {{1, "Bartholomew Fitzgeraldson-Smythe"}},
       "port=2 local=0 baud=38400 name=BARTHOLOMEW|FITZGERALDSON sec=60 min=90 gfx=3 ansi=1"},
      {"a NUL separates the names too", {{1, std::string("Ann\0Lee", 7)}},
       "port=2 local=0 baud=38400 name=ANN|LEE sec=60 min=90 gfx=3 ansi=1"},
  };
  CheckRows(this, BbsPhoenix, "info.bbs", base, rows, DoorConfigTest::CallerFields);
}

TEST_F(OtherReadersTest, MessagesBeforeOpening) {
  struct Row {
    std::uint8_t type;
    const char* file;
    const char* message;
  };
  const Row rows[] = {{BbsSpitfire, "SFDOORS.DAT", "Opening \"SFDOORS.DAT\"."},
                      {Bbs2am, "JUMPER.DAT", "Opening JUMPER.DAT"},
                      {BbsTribbs, "TRIBBS.SYS", "Opening TRIBBS.SYS"},
                      {BbsPhoenix, "info.bbs", "Opening file \"info.bbs\""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    ResetConsoleForTests();
    // One line is enough: the file has to exist, since a missing one stops the program, but its
    // values are not checked.
    WriteFile(row.file, CrLf({"x"}));
    PrepareDropRead(row.type);
    ReadDropFile(drop);
    // The whole screen is compared, so a second message or an error after the first would fail the
    // row.
    EXPECT_EQ(ScreenLines(), std::vector<std::string>{row.message});
  }
}

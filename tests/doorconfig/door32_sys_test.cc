// SPDX-License-Identifier: MIT
#include <algorithm>
#include <filesystem>
#include <map>

#include "doorkit/doorconfig/drop_file.h"
#include "doorkit/platform/test_hooks.h"
#include "fixture.h"

using namespace doorkit;

namespace {

// A remote caller in the order the reader expects: comm type, handle, speed, board software, a
// number, real name, alias, security, minutes, emulation, node. The fourth and fifth lines do not
// show in the compared text.
std::vector<std::string> Door32Lines() {
  return {"2", "7", "38400", "Some BBS Software 1.0", "12", "dana scully", "fox", "100", "45", "1", "4"};
}

// Adds the comm type, the handle and the node to the text the fixture builds for a caller, so one
// compare covers them all.
std::string Door32Fields(const CallerDetails& c) {
  return DoorConfigTest::CallerFields(c) + " comm=" + std::to_string(c.CommType) +
         " handle=" + std::to_string(c.CommHandle) + " node=" + std::to_string(c.NodeNumber);
}

}  // namespace

// Each row changes a line or two of the same caller. Emulation 0 gives gfx 1, 1 and 2 and 4 give
// 3, 3 gives 5, and the unknown 9 falls back to 1. The name is split at its first blank and later
// blanks are dropped, so "mary ann smith" becomes MARY and ANNSMITH.
TEST_F(DoorConfigTest, Door32Sys) {
  struct Row {
    const char* what;
    // Keyed by line number counted from 1; lines not named keep the text from Door32Lines.
    std::map<int, std::string> lines;
    const char* expected;
  };
  const Row rows[] = {
      {"a telnet caller on socket 7", {},
       "port=1 local=0 baud=38400 name=DANA|SCULLY sec=100 min=45 gfx=3 ansi=1 comm=2 handle=7 node=4"},
      {"a serial descriptor", {{1, "1"}, {2, "0"}},
       "port=1 local=0 baud=38400 name=DANA|SCULLY sec=100 min=45 gfx=3 ansi=1 comm=1 handle=0 node=4"},
      {"local", {{1, "0"}, {2, "-1"}},
       "port=0 local=1 baud=38400 name=DANA|SCULLY sec=100 min=45 gfx=3 ansi=1 comm=0 handle=-1 node=4"},
      {"ASCII", {{10, "0"}}, "port=1 local=0 baud=38400 name=DANA|SCULLY sec=100 min=45 gfx=1 ansi=0 comm=2 handle=7 node=4"},
      {"AVATAR counts as ANSI", {{10, "2"}},
       "port=1 local=0 baud=38400 name=DANA|SCULLY sec=100 min=45 gfx=3 ansi=1 comm=2 handle=7 node=4"},
      {"RIP", {{10, "3"}}, "port=1 local=0 baud=38400 name=DANA|SCULLY sec=100 min=45 gfx=5 ansi=1 comm=2 handle=7 node=4"},
      {"full graphics counts as ANSI", {{10, "4"}},
       "port=1 local=0 baud=38400 name=DANA|SCULLY sec=100 min=45 gfx=3 ansi=1 comm=2 handle=7 node=4"},
      {"an unknown emulation is plain", {{10, "9"}},
       "port=1 local=0 baud=38400 name=DANA|SCULLY sec=100 min=45 gfx=1 ansi=0 comm=2 handle=7 node=4"},
      {"the real name, not the alias", {{6, "mary ann smith"}},
       "port=1 local=0 baud=38400 name=MARY|ANNSMITH sec=100 min=45 gfx=3 ansi=1 comm=2 handle=7 node=4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<std::string> lines = Door32Lines();
    for (const auto& [number, text] : row.lines) lines[static_cast<std::size_t>(number - 1)] = text;
    WriteFile("door32.sys", CrLf(lines));  // found whatever its case
    PrepareDropRead(BbsDoor32);
    EXPECT_EQ(Door32Fields(ReadDropFile(drop)), row.expected);
  }
  // The message gives the name in capitals although the file was written in lower case.
  EXPECT_EQ(ScreenLines().front(), "Opening DOOR32.SYS");
}

// A file that ends after its first line is still accepted when that line says local: missing
// numbers read as 0, the name is empty and the handle is -1.
TEST_F(DoorConfigTest, Door32SysShortFileIsALocalSession) {
  WriteFile("DOOR32.SYS", CrLf({"0"}));
  PrepareDropRead(BbsDoor32);
  // Differs from the expected node=0, so the test would notice if the reader filled in the node
  // from the request.
  drop.NodeNumber = 2;
  EXPECT_EQ(Door32Fields(ReadDropFile(drop)), "port=0 local=1 baud=0 name=| sec=0 min=0 gfx=1 ansi=0 comm=0 handle=-1 node=0");
}

// A remote caller needs a handle of 0 or more. Text, an empty line and -4 share one explanation,
// while -1 has its own; an unknown comm type is refused although its handle, 7, would do.
TEST_F(DoorConfigTest, Door32SysRemoteWithoutAUsableHandleIsFatal) {
  struct Row {
    std::string comm;
    std::string handle;
    const char* error;
    std::string cause;  // the line after it; the hint follows for a bad handle
  };
  const std::string file = Dir() + "DOOR32.SYS";
  const Row rows[] = {
      {"2", "sock", "ERROR: DOOR32.SYS line 2 holds no usable comm handle (\"sock\")",
       file + ": line 2 is the number of an open descriptor."},
      {"2", "", "ERROR: DOOR32.SYS line 2 holds no usable comm handle (\"\")",
       file + ": line 2 is the number of an open descriptor."},
      {"1", "-4", "ERROR: DOOR32.SYS line 2 holds no usable comm handle (\"-4\")",
       file + ": line 2 is the number of an open descriptor."},
      {"2", "-1", "ERROR: DOOR32.SYS line 2 holds no usable comm handle (\"-1\")",
       "-1: the board passed no line to the door; it keeps the caller's connection itself."},
      {"5", "7", "ERROR: DOOR32.SYS line 1 names an unknown comm type (\"5\")",
       file + ": line 1 is 0 (local), 1 (serial) or 2 (telnet)."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    // Screen, clock and log are put back for each row, so that a row is judged by its own output.
    ResetConsoleForTests();
    UseTestClock({10, 0, 0, 0});
    std::filesystem::remove(Dir() + "ERROR.LOG");
    std::vector<std::string> lines = Door32Lines();
    lines[0] = row.comm;
    lines[1] = row.handle;
    WriteFile("DOOR32.SYS", CrLf(lines));
    PrepareDropRead(BbsDoor32);
    EXPECT_EQ(StopCode([&] { ReadDropFile(drop); }), 0);
    const std::vector<std::string> screen = ScreenLines();
    // Looks for the error among the rows instead of comparing the whole screen, which holds other
    // messages as well.
    EXPECT_NE(std::find(screen.begin(), screen.end(), row.error), screen.end());
    std::string record = "ZEZERAD - 2026-12-22 10:00:00\r\n" + std::string(row.error) + "\r\n" + row.cause + "\r\n";
    if (row.comm != "5") record += "Or have the board run the door on its standard input and output instead,\r\n"
                                   "with BBSTYPE DOORSYS and FOSSIL in the node control file.\r\n";
    // Compares the whole log, so a hint after the unknown comm type would fail just as a missing
    // one after a bad handle would.
    EXPECT_EQ(support::ReadFile(Dir() + "ERROR.LOG"), record);
  }
}

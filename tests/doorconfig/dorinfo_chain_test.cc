// SPDX-License-Identifier: MIT
#include <map>

#include "doorkit/doorconfig/drop_file.h"
#include "doorkit/doorconfig/drop_readers.h"
#include "fixture.h"

using namespace doorkit;

namespace {

// Checks ReadDropFile on two text formats, the DORINFO files and CHAIN.TXT, by changing single
// lines of a complete file and comparing the resulting caller. DorinfoLines and ChainLines supply
// the complete files, and the row tables hold the replacements with the expected CallerFields
// text. Further tests check how the node number picks the DORINFO file name and which names a
// CHAIN.TXT overrides. PrepareDropRead resets drop, so the tests set node, flag and sysop names
// after it and before the read.
std::vector<std::string> DorinfoLines() {
  return {"The Board", "ANN", "LEE", "COM1", "2400 BAUD,N,8,1", "0", "john", "smith", "Town", "1", "20", "45"};
}

struct DorinfoRow {
  const char* what;
  std::uint8_t type;
  std::uint8_t oneMeansAnsi;  // COLOR1 from the control file
  std::map<int, std::string> lines;
  const char* expected;
};

// A graphics value of 1 gives gfx=3 for BbsQuick even with the flag at 0, but for BbsRbbs it gives
// gfx=2 without ANSI unless the flag is 1. The speed counts only when BAUD follows it, in either
// case: "19200" alone gives baud=0, and baud=0 makes the session local even on port 1.
const DorinfoRow kDorinfoRows[] = {
    {"QUICK: 1 means ANSI", BbsQuick, 0, {}, "port=1 local=0 baud=2400 name=JOHN|SMITH sec=20 min=45 gfx=3 ansi=1"},
    {"RBBS without COLOR1: 1 is below ANSI", BbsRbbs, 0, {},
     "port=1 local=0 baud=2400 name=JOHN|SMITH sec=20 min=45 gfx=2 ansi=0"},
    {"RBBS with COLOR1", BbsRbbs, 1, {}, "port=1 local=0 baud=2400 name=JOHN|SMITH sec=20 min=45 gfx=3 ansi=1"},
    {"graphics 2 with COLOR1 is above ANSI", BbsQuick, 0, {{10, "2"}},
     "port=1 local=0 baud=2400 name=JOHN|SMITH sec=20 min=45 gfx=4 ansi=1"},
    {"padded values are trimmed", BbsRbbs, 0, {{10, " 0  "}, {11, " 30 "}, {12, " 7"}},
     "port=1 local=0 baud=2400 name=JOHN|SMITH sec=30 min=7 gfx=1 ansi=0"},
    {"a leading blank before the speed", BbsQuick, 0, {{5, " 2400 BAUD"}},
     "port=1 local=0 baud=2400 name=JOHN|SMITH sec=20 min=45 gfx=3 ansi=1"},
    {"lower-case baud", BbsQuick, 0, {{5, "9600 baud"}},
     "port=1 local=0 baud=9600 name=JOHN|SMITH sec=20 min=45 gfx=3 ansi=1"},
    {"0 BAUD is local", BbsQuick, 0, {{5, "0 BAUD"}},
     "port=1 local=1 baud=0 name=JOHN|SMITH sec=20 min=45 gfx=3 ansi=1"},
    {"LOCAL BAUD is local", BbsQuick, 0, {{5, "LOCAL BAUD"}},
     "port=1 local=1 baud=0 name=JOHN|SMITH sec=20 min=45 gfx=3 ansi=1"},
    {"no BAUD gives no speed", BbsQuick, 0, {{5, "19200"}},
     "port=1 local=1 baud=0 name=JOHN|SMITH sec=20 min=45 gfx=3 ansi=1"},
    {"a multiport board's COM12, blanks behind it", BbsQuick, 0, {{4, "COM12 "}},
     "port=12 local=0 baud=2400 name=JOHN|SMITH sec=20 min=45 gfx=3 ansi=1"},
    {"COM0 is local whatever the speed", BbsQuick, 0, {{4, "COM0"}},
     "port=0 local=1 baud=2400 name=JOHN|SMITH sec=20 min=45 gfx=3 ansi=1"},
    {"a port line too short for a digit is local", BbsQuick, 0, {{4, "COM"}},
     "port=0 local=1 baud=2400 name=JOHN|SMITH sec=20 min=45 gfx=3 ansi=1"},
    {"names are taken whole, blanks kept", BbsQuick, 0, {{7, "mary ann"}, {8, "van dyke"}},
     "port=1 local=0 baud=2400 name=MARY ANN|VAN DYKE sec=20 min=45 gfx=3 ansi=1"},
};

}  // namespace

TEST_F(DoorConfigTest, DorinfoLines) {
  for (const DorinfoRow& row : kDorinfoRows) {
    SCOPED_TRACE(row.what);
    std::vector<std::string> lines = DorinfoLines();
    for (const auto& [number, text] : row.lines) lines[static_cast<std::size_t>(number - 1)] = text;
    WriteFile("DORINFO1.DEF", CrLf(lines));
    PrepareDropRead(row.type);
    // Node 1 makes the reader look for DORINFO1.DEF, the file just written; PrepareDropRead has
    // reset the node, so it is set here.
    drop.NodeNumber = 1;
    drop.OneMeansAnsi = row.oneMeansAnsi;
    EXPECT_EQ(CallerFields(ReadDropFile(drop)), row.expected);
  }
}

TEST_F(DoorConfigTest, DorinfoFileNameFollowsTheNode) {
  // Nodes 0 to 9 are their own digit, 10 to 35 become the letters A to Z, and from 36 on the
  // number is written out in decimal. The pairs 9/10 and 35/36 sit on the two borders.
  EXPECT_EQ(NodeDigit(0), "0");
  EXPECT_EQ(NodeDigit(9), "9");
  EXPECT_EQ(NodeDigit(10), "A");
  EXPECT_EQ(NodeDigit(35), "Z");
  EXPECT_EQ(NodeDigit(36), "36");
  EXPECT_EQ(NodeDigit(255), "255");

  // Only the node's file exists; DORINFO1 reads DORINFO1.DEF whatever the node.
  struct Row {
    std::uint8_t type;
    std::uint8_t node;
    const char* file;
  };
  const Row rows[] = {{BbsQuick, 10, "DORINFOA.DEF"}, {BbsRbbs, 35, "DORINFOZ.DEF"},
                      {BbsQuick, 36, "DORINFO36.DEF"}, {BbsDorinfo1, 7, "DORINFO1.DEF"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    // Emptying the directory leaves just this row's file, so a reader that looked for another name
    // would stop instead of finding a file of an earlier row.
    std::filesystem::remove_all(Dir());
    std::filesystem::create_directory(Dir());
    WriteFile(row.file, CrLf(DorinfoLines()));
    PrepareDropRead(row.type);
    drop.NodeNumber = row.node;
    const CallerDetails caller = ReadDropFile(drop);
    EXPECT_EQ(caller.FirstName, "JOHN");
    // The file holds no node, so this value can only come from the settings.
    EXPECT_EQ(caller.NodeNumber, row.node);
  }
}

namespace {

std::vector<std::string> ChainLines() {
  return {"1",  "The Dude", "Dude", "", "30", "M", "0", "01/01/99", "80", "25", "90", "1", "0",
          "1",  "1",        "600",  "", "", "", "2400", "1", "Gloam Board", "Joe Sysop"};
}

struct ChainRow {
  const char* what;
  std::map<int, std::string> lines;
  const char* expected;
};

// Seconds become whole minutes, rounded down: 600 gives 10, and 3659.75 gives 60. 86400 seconds
// are 1440 minutes, which the limit of 999 cuts; kept in 16 bits they would have wrapped to 20864
// seconds, or 347 minutes.
const ChainRow kChainRows[] = {
    {"a remote ANSI caller", {}, "port=1 local=0 baud=2400 name=THE|DUDE sec=90 min=10 gfx=3 ansi=1"},
    {"ANSI 0 and remote 0", {{14, "0"}, {15, "0"}}, "port=1 local=1 baud=2400 name=THE|DUDE sec=90 min=10 gfx=1 ansi=0"},
    {"empty flags count as ANSI and remote", {{14, ""}, {15, ""}},
     "port=1 local=0 baud=2400 name=THE|DUDE sec=90 min=10 gfx=3 ansi=1"},
    {"seconds with a fraction and blanks", {{16, "  3659.750000"}},
     "port=1 local=0 baud=2400 name=THE|DUDE sec=90 min=60 gfx=3 ansi=1"},
    {"a day of seconds does not wrap", {{16, "86400"}},
     "port=1 local=0 baud=2400 name=THE|DUDE sec=90 min=999 gfx=3 ansi=1"},
    {"negative seconds leave no time", {{16, "-120"}},
     "port=1 local=0 baud=2400 name=THE|DUDE sec=90 min=0 gfx=3 ansi=1"},
    {"seconds not a number", {{16, "lots"}}, "port=1 local=0 baud=2400 name=THE|DUDE sec=90 min=0 gfx=3 ansi=1"},
};

}  // namespace

TEST_F(DoorConfigTest, ChainTxtLines) {
  for (const ChainRow& row : kChainRows) {
    SCOPED_TRACE(row.what);
    std::vector<std::string> lines = ChainLines();
    for (const auto& [number, text] : row.lines) lines[static_cast<std::size_t>(number - 1)] = text;
    WriteFile("chain.txt", CrLf(lines));
    PrepareDropRead(BbsWwiv);
    EXPECT_EQ(CallerFields(ReadDropFile(drop)), row.expected);
  }
}

TEST_F(DoorConfigTest, ChainTxtBoardAndSysopKeepTheirCase) {
  WriteFile("CHAIN.TXT", CrLf(ChainLines()));  // found whatever its case
  PrepareDropRead(BbsWwiv);
  // These differ from the file's "Joe Sysop", so the checks below show that the file's names
  // replace the settings'.
  drop.SysopFirstName = "ODRIC";
  drop.SysopLastName = "TARVEN";
  CallerDetails caller = ReadDropFile(drop);
  EXPECT_EQ(caller.BbsName, "Gloam Board");
  EXPECT_EQ(caller.SysopFirstName, "Joe");
  EXPECT_EQ(caller.SysopLastName, "Sysop");
  EXPECT_EQ(ScreenLines(), std::vector<std::string>{"Opening file \"Chain.txt\""});

  // A file ending before the sysop's line leaves both sysop names empty.
  std::vector<std::string> lines = ChainLines();
  lines.resize(22);
  WriteFile("CHAIN.TXT", CrLf(lines));
  caller = ReadDropFile(drop);
  EXPECT_EQ(caller.SysopFirstName, "");
  EXPECT_EQ(caller.SysopLastName, "");
}

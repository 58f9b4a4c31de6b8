// SPDX-License-Identifier: MIT
// Drop files written on this system end their lines with a line feed alone:
// every reader takes such a file line by line, as it takes one whose lines
// end in CR LF. The readers are fed the bytes themselves: what they return
// is what the bytes say.
#include "doorkit/doorconfig/drop_file.h"
#include "fixture.h"

using namespace doorkit;

namespace {

// A row gives the lines without their ends. The test adds the ends, so a single expected string
// has to hold for all of them.
struct KindRow {
  std::uint8_t type;
  const char* file;
  std::vector<std::string> lines;
  const char* expected;
};

// The two-word surnames show the split: "john van dyke" is cut at its first blank and the later
// blank dropped, giving JOHN|VANDYKE. CHAIN.TXT holds its time in seconds, so 600 becomes min=10.
// Where a file carries two speeds the rows pin which one counts: 2400 rather than 19200 in
// DOOR.SYS, 38400 rather than 14400 in TRIBBS.SYS.
const KindRow kKinds[] = {
    {BbsDoorSys, "DOOR.SYS",
     {"COM2:", "19200", "8", "1", "2400", "Y", "Y", "Y", "Y", "john van dyke", "City", "555", "555", "password", "10",
      "12", "01/01/99", "3600", "60", "GR"},
     "port=2 local=0 baud=2400 name=JOHN|VANDYKE sec=10 min=60 gfx=3 ansi=1"},
    {BbsDorinfo1, "DORINFO1.DEF",
     {"The Board", "ANN", "LEE", "COM1", "2400 BAUD,N,8,1", "0", "john", "smith", "Town", "1", "20", "45"},
     "port=1 local=0 baud=2400 name=JOHN|SMITH sec=20 min=45 gfx=3 ansi=1"},
    {BbsWwiv, "CHAIN.TXT",
     {"1", "The Dude", "Dude", "", "30", "M", "0", "01/01/99", "80", "25", "90", "1", "0", "1", "1", "600", "", "", "",
      "2400", "1", "Gloam Board", "Joe Sysop"},
     "port=1 local=0 baud=2400 name=THE|DUDE sec=90 min=10 gfx=3 ansi=1"},
    {BbsSpitfire, "SFDOORS.DAT", {"1", "jane doe", "pw", "x", "2400", "1", "50", "x", "x", "TRUE", "30"},
     "port=1 local=0 baud=2400 name=JANE|DOE sec=30 min=50 gfx=3 ansi=1"},
    {Bbs2am, "JUMPER.DAT",
     {"x", "x", "x", "x", "jim", "beam", "x", "40", "2", "9600", "x", "x", "x", "x", "FALSE", "TRUE"},
     "port=2 local=0 baud=9600 name=JIM|BEAM sec=0 min=40 gfx=3 ansi=1"},
    {BbsTribbs, "TRIBBS.SYS", {"1", "bob smith", "pw", "x", "x", "Y", "25", "x", "x", "x", "3", "1", "14400", "38400"},
     "port=1 local=0 baud=38400 name=BOB|SMITH sec=0 min=25 gfx=3 ansi=1"},
    {BbsPhoenix, "INFO.BBS", {"Jane Q Public", "38400", "2", "60", "FALSE", "x", "90", "TRUE", "x"},
     "port=2 local=0 baud=38400 name=JANE|QPUBLIC sec=60 min=90 gfx=3 ansi=1"},
    {BbsDoor32, "DOOR32.SYS", {"0", "0", "38400", "Some BBS Software 1.0", "12", "dana scully", "fox", "100", "45", "1", "4"},
     "port=0 local=1 baud=38400 name=DANA|SCULLY sec=100 min=45 gfx=3 ansi=1"},
};

}  // namespace

TEST_F(DoorConfigTest, EveryDropFileReadsLinesEndedByLineFeedsAlone) {
  struct Ends {
    const char* name;
    const char* end;
  } ends[] = {{"CR LF", "\r\n"}, {"LF", "\n"}, {"CR", "\r"}};
  for (const KindRow& kind : kKinds) {
    for (const Ends& e : ends) {
      SCOPED_TRACE(std::string(kind.file) + " with " + e.name);
      std::string bytes;
      for (const std::string& l : kind.lines) bytes += l + e.end;
      PrepareDropRead(kind.type);
      EXPECT_EQ(CallerFields(ReadDropFileBytes(bytes, drop)), kind.expected);
      EXPECT_TRUE(ScreenLines().empty());  // nothing opened, nothing announced
    }
  }
}

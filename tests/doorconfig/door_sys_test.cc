// SPDX-License-Identifier: MIT
#include <map>

#include "doorkit/doorconfig/drop_file.h"
#include "fixture.h"

using namespace doorkit;

namespace {

// Writes DOOR.SYS files, has ReadDropFile read them and compares the caller it returns as one
// CallerFields line. DoorSysLines gives a complete file of 20 lines, and a table row replaces some
// of them, so its expected text differs from the first row's only through the replaced line. The
// tests write the file, then call PrepareDropRead, which resets drop, and read last. Two further
// tests cover a file that ends early and the text shown on the screen.
std::vector<std::string> DoorSysLines() {
  return {"COM2:", "19200", "8",     "1",        "2400",  "Y",     "Y",     "Y",   "Y",  "john van dyke",
          "City",  "555",   "555",   "password", "10",    "12",    "01/01/99", "3600", "60", "GR"};
}

struct DoorSysRow {
  const char* what;
  std::map<int, std::string> lines;  // line number -> replacement
  int maxTime;
  const char* expected;
};

// The name splits at its first blank and later blanks vanish: "john van dyke" gives JOHN and
// VANDYKE.
const DoorSysRow kDoorSysRows[] = {
    {"a remote ANSI caller", {}, 999, "port=2 local=0 baud=2400 name=JOHN|VANDYKE sec=10 min=60 gfx=3 ansi=1"},
    {"port 0 is local", {{1, "COM0:"}}, 999, "port=0 local=1 baud=2400 name=JOHN|VANDYKE sec=10 min=60 gfx=3 ansi=1"},
    {"no colon", {{1, "COM2"}}, 999, "port=2 local=0 baud=2400 name=JOHN|VANDYKE sec=10 min=60 gfx=3 ansi=1"},
    {"a multiport board's COM12", {{1, "COM12:"}}, 999,
     "port=12 local=0 baud=2400 name=JOHN|VANDYKE sec=10 min=60 gfx=3 ansi=1"},
    {"two digits and more behind them are no port", {{1, "COM10:x"}}, 999,
     "port=0 local=1 baud=2400 name=JOHN|VANDYKE sec=10 min=60 gfx=3 ansi=1"},
    {"RIP", {{20, "RIP"}}, 999, "port=2 local=0 baud=2400 name=JOHN|VANDYKE sec=10 min=60 gfx=5 ansi=1"},
    {"lower-case gr is plain", {{20, "gr"}}, 999,
     "port=2 local=0 baud=2400 name=JOHN|VANDYKE sec=10 min=60 gfx=1 ansi=0"},
    {"a trailing blank is plain", {{20, "GR "}}, 999,
     "port=2 local=0 baud=2400 name=JOHN|VANDYKE sec=10 min=60 gfx=1 ansi=0"},
    {"7E is plain", {{20, "7E"}}, 999, "port=2 local=0 baud=2400 name=JOHN|VANDYKE sec=10 min=60 gfx=1 ansi=0"},
    {"minutes capped by MAXTIME", {{19, "120"}}, 60,
     "port=2 local=0 baud=2400 name=JOHN|VANDYKE sec=10 min=60 gfx=3 ansi=1"},
    {"negative minutes stay", {{19, "-5"}}, 60,
     "port=2 local=0 baud=2400 name=JOHN|VANDYKE sec=10 min=-5 gfx=3 ansi=1"},
    {"minutes not a number", {{19, "abc"}}, 999,
     "port=2 local=0 baud=2400 name=JOHN|VANDYKE sec=10 min=0 gfx=3 ansi=1"},
    {"one name only, a long one cut to 30", {{10, "abcdefghijklmnopqrstuvwxyzabcdefgh"}}, 999,
     "port=2 local=0 baud=2400 name=ABCDEFGHIJKLMNOPQRSTUVWXYZABCD| sec=10 min=60 gfx=3 ansi=1"},
};

}  // namespace

TEST_F(DoorConfigTest, DoorSysLines) {
  for (const DoorSysRow& row : kDoorSysRows) {
    SCOPED_TRACE(row.what);
    std::vector<std::string> lines = DoorSysLines();
    // Keys count from 1, so key 20 replaces lines[19]; a key outside 1 to 20 would write outside
    // the vector.
    for (const auto& [number, text] : row.lines) lines[static_cast<std::size_t>(number - 1)] = text;
    WriteFile("DOOR.SYS", CrLf(lines));
    PrepareDropRead(BbsDoorSys);
    // This must follow PrepareDropRead, which sets MaxTime to 999.
    drop.MaxTime = static_cast<std::uint16_t>(row.maxTime);
    EXPECT_EQ(CallerFields(ReadDropFile(drop)), row.expected);
  }
}

TEST_F(DoorConfigTest, DoorSysShortFile) {
  // Nine lines: everything from line 10 on reads as empty.
  std::vector<std::string> lines = DoorSysLines();
  lines.resize(9);
  WriteFile("DOOR.SYS", CrLf(lines));
  PrepareDropRead(BbsDoorSys);
  EXPECT_EQ(CallerFields(ReadDropFile(drop)), "port=2 local=0 baud=2400 name=| sec=0 min=0 gfx=1 ansi=0");

}

TEST_F(DoorConfigTest, DoorSysAnnouncesItself) {
  WriteFile("DOOR.SYS", CrLf(DoorSysLines()));
  PrepareDropRead(BbsDoorSys);
  ReadDropFile(drop);
  EXPECT_EQ(ScreenLines(), support::AsScreenRows({Dir(), "Opening \"DOOR.SYS\"."}));
}

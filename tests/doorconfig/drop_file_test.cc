// SPDX-License-Identifier: MIT
#include <random>

#include "doorkit/doorconfig/drop_file.h"
#include "doorkit/platform/screen.h"
#include "doorkit/platform/test_hooks.h"
#include "fixture.h"

using namespace doorkit;

TEST_F(DoorConfigTest, MissingDropFileIsFatalWithBellsAndWait) {
  PrepareDropRead(BbsDoorSys);
  std::int64_t before = MonotonicMs();
  std::uint64_t bellsBefore = LocalScreen().bells;
  EXPECT_EQ(StopCode([&] { ReadDropFile(drop); }), 0);
  EXPECT_EQ(ScreenLines(), support::AsScreenRows({Dir(), "Opening \"DOOR.SYS\".", "ERROR: Cannot load DOOR.SYS",
                                                  Dir() + "DOOR.SYS does not exist"}));  // the file looked for
  EXPECT_EQ(LocalScreen().bells - bellsBefore, 4u);
  EXPECT_GE(MonotonicMs() - before, 2000);
  EXPECT_FALSE(Termination().fault);
}

TEST_F(DoorConfigTest, EachReaderNamesItsMissingFile) {
  struct Row {
    std::uint8_t type;
    std::uint8_t node;
    const char* error;
    const char* file;  // the name looked for, which the line after the error names
  };
  const Row rows[] = {
      {BbsQuick, 10, "ERROR: Can't open DORINFOA.DEF", "DORINFOA.DEF"},
      {BbsRbbs, 36, "ERROR: Can't open DORINFO36.DEF", "DORINFO36.DEF"},
      {BbsWwiv, 1, "ERROR: Error in opening \"Chain.txt\"", "chain.txt"},
      {BbsPcb12, 1, "ERROR: Can't read system file PCBOARD.SYS", "PCBOARD.SYS"},
      {BbsPcb14, 1, "ERROR: ... Unable to open pcboard.sys file...", "PCBoard.Sys"},
      {BbsPhoenix, 1, "ERROR: Error in opening \"info.bbs\"", "info.bbs"},
      {BbsSpitfire, 1, "ERROR: Cannot load SFDOORS.DAT", "SFDOORS.DAT"},
      {Bbs2am, 1, "ERROR: Cannot open JUMPER.DAT", "JUMPER.DAT"},
      {BbsTribbs, 1, "ERROR: Cannot open TRIBBS.SYS", "TRIBBS.SYS"},
      {BbsDoor32, 1, "ERROR: Cannot open DOOR32.SYS", "DOOR32.SYS"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    ResetConsoleForTests();
    PrepareDropRead(row.type);
    drop.NodeNumber = row.node;
    EXPECT_EQ(StopCode([&] { ReadDropFile(drop); }), 0);
    // The last lines, as the console wraps them (the path may be long).
    std::vector<std::string> screen = ScreenLines();
    const std::vector<std::string> last = support::AsScreenRows({row.error, Dir() + row.file + " does not exist"});
    ASSERT_GE(screen.size(), last.size());
    EXPECT_EQ(std::vector<std::string>(screen.end() - static_cast<std::ptrdiff_t>(last.size()), screen.end()), last);
  }
}

TEST_F(DoorConfigTest, DropFilesAreFoundWhateverTheirCase) {
  WriteFile("door.sys", CrLf({"COM1:", "", "", "", "9600", "", "", "", "", "Ann Lee", "", "", "", "", "5", "",
                              "", "", "30", "GR"}));
  PrepareDropRead(BbsDoorSys);
  EXPECT_EQ(CallerFields(ReadDropFile(drop)), "port=1 local=0 baud=9600 name=ANN|LEE sec=5 min=30 gfx=3 ansi=1");
}

TEST_F(DoorConfigTest, AKindWithNoReaderGivesWhatTheSettingsSay) {
  // Nothing is read and nothing shown: the port, the node and the board's
  // names are the settings'.
  PrepareDropRead(2);
  drop.ComPort = 3;
  drop.NodeNumber = 4;
  drop.BbsName = "The Kettle";
  const CallerDetails caller = ReadDropFile(drop);
  EXPECT_EQ(CallerFields(caller), "port=3 local=0 baud=0 name=| sec=0 min=0 gfx=0 ansi=0");
  EXPECT_EQ(caller.NodeNumber, 4);
  EXPECT_EQ(caller.BbsName, "The Kettle");
  EXPECT_TRUE(ScreenLines().empty());
}

TEST_F(DoorConfigTest, GarbageDropFilesNeverBreakAReader) {
  // Random bytes, NULs, a very long line and no line ends at all: every reader
  // gives whatever its rules give, without a crash or a read past its buffers
  // (the sanitizer build watches the latter).
  std::mt19937 random(5);
  std::vector<std::string> contents;
  std::string bytes(4096, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  contents.push_back(bytes);
  contents.push_back(std::string(100000, 'x'));
  contents.push_back(std::string(300, '\0') + "\r" + std::string(200000, ' ') + "\r\n");
  contents.push_back("\r\r\r\r");
  const std::uint8_t types[] = {BbsQuick, BbsPcb12, BbsWwiv, BbsPcb15, BbsRbbs,     BbsPhoenix, BbsDorinfo1,
                                BbsPcb14, BbsDoorSys, BbsSpitfire, Bbs2am, BbsTribbs, BbsDoor32};
  const char* names[] = {"DORINFO1.DEF", "PCBOARD.SYS", "chain.txt",  "PCBoard.Sys", "TRIBBS.SYS", "info.bbs",
                         "SFDOORS.DAT",  "JUMPER.DAT",  "DOOR32.SYS", "DOOR.SYS"};
  for (const std::string& content : contents) {
    for (const char* name : names) WriteFile(name, content);
    for (std::uint8_t type : types) {
      SCOPED_TRACE(static_cast<int>(type));
      PrepareDropRead(type);
      drop.NodeNumber = 1;
      ResetProgramStopForTests();
      CallerDetails caller;
      try {
        caller = ReadDropFile(drop);
      } catch (const ProgramStopped& stopped) {
        // DOOR32.SYS refuses a line it cannot reach, and a PCBOARD.SYS too
        // short for its record is the fault 100; nothing else may stop.
        bool pcboard = type == BbsPcb12 || type == BbsPcb14 || type == BbsPcb15;
        if (pcboard) {
          EXPECT_TRUE(content.size() < 128 && Termination().fault && stopped.exitCode == 100);
        } else {
          EXPECT_EQ(type, BbsDoor32);
        }
      }
      EXPECT_LE(caller.FirstName.size(), 30u);
      EXPECT_LE(caller.LastName.size(), 30u);
      EXPECT_LE(caller.MinutesAllowed, 999);
    }
  }
}

// SPDX-License-Identifier: MIT
#include <functional>
#include <optional>
#include <random>

#include "doorkit/doorconfig/control_file.h"
#include "doorkit/platform/screen.h"
#include "doorkit/platform/test_hooks.h"
#include "fixture.h"

using namespace doorkit;

namespace {

// Table rows compare settings as text, so flags can be joined: UseDigi 1 and UseFossil 0 read
// "10", which is two flags and not the number ten.
std::string N(int value) { return std::to_string(value); }

// A PORTn keyword's address and line, "-" when none was given.
std::string Port(const DoorSettings& s, std::size_t index) {
  // The slots count from 0 and the keywords from 1, so PORT2 is index 1. A bare PORT1 fills its
  // slot with zeros and reads "0/0", which keeps it apart from an absent keyword's "-".
  const std::optional<PortAddress>& a = s.PortAddresses[index];
  return a ? N(a->base) + "/" + N(a->irq) : "-";
}

// This is shared by the whole program and keeps its entries between reads, so a test clears it
// before the read it wants to look at.
std::vector<std::string> gHookSeen;
// Joins the three parts with "|" so that one string compare covers them: "MyWord value More Words"
// is recorded as "MYWORD|VALUE|value More Words", with the first two in upper case and the rest as
// written.
void RecordHook(const ControlFileLine& line) {
  gHookSeen.push_back(line.Keyword.str() + "|" + line.Value.str() + "|" + line.Rest);
}

}  // namespace

// Adds one step to the shared fixture: Read puts the given text into node1.dat in the test's
// directory and parses it through the real entry point. Command line switches act inside that same
// call, so a test that needs them sets them before calling Read.
class ControlFileTest : public DoorConfigTest {
 public:
  // Writes the control file and reads it as the door start-up does.
  DoorSettings Read(const std::string& contents, ControlKeywordHook hook = nullptr) {
    WriteFile("node1.dat", contents);
    return ReadControlFile(Dir() + "node1.dat", hook);
  }
};

// The file holds a comment, an empty line and a line of blanks, so each value below comes from the
// defaults and not from a keyword.
TEST_F(ControlFileTest, DefaultsWithoutKeywords) {
  const DoorSettings s = Read("; nothing but a comment\r\n\r\n   \r\n");
  EXPECT_EQ(s.BbsType, BbsLocal);
  EXPECT_EQ(s.StatusLine, 1);
  EXPECT_EQ(s.LocalColour, 1);
  EXPECT_EQ(s.MaxTime, 999);
  EXPECT_EQ(s.SysopFirstName, "ODRIC");
  EXPECT_EQ(s.SysopLastName, "TARVEN");
  EXPECT_EQ(s.BbsName, "The Copper Kettle BBS");
  EXPECT_EQ(s.PauseCode, "@PAUSE@");
  EXPECT_EQ(s.UseFossil, 0);
  EXPECT_EQ(s.LockedBaud, 0);
  // The start-up's own: the node, the status colours, no port, no PORTn.
  EXPECT_EQ(s.NodeNumber, 1);
  // Zero stands for no port chosen; COMPORT and /C store their number as it is.
  EXPECT_EQ(s.ComPort, 0);
  EXPECT_EQ(s.StatusFore, 7);
  EXPECT_EQ(s.StatusBack, 1);
  EXPECT_FALSE(s.PortAddresses[1].has_value());
  // The drop path is shown on a line of its own, empty here.
  EXPECT_TRUE(ScreenLines().empty());
  // The empty path leaves no text to find, so the cursor is the evidence: it has moved from row 1
  // to row 2.
  EXPECT_EQ(ConsoleWhereY(), 2);
}

// Each row is a whole control file, a getter for the field it should change and that field's text.
// Rows with two keywords show that the later one wins, or that neighbouring slots do not disturb
// each other.
TEST_F(ControlFileTest, Keywords) {
  struct Row {
    std::string file;
    std::function<std::string(const DoorSettings&)> field;
    std::string expected;
  };
  // Numbers may be hex with "$": $9600 is 9*4096 + 6*256 = 38400. One with letters behind it
  // counts as 0, as "38400bps" does. A PORTn address is hex without any sign, while its second
  // number is decimal. STATFORE keeps the low byte, so 270 - 256 gives 14. Names are cut, the
  // sysop's first name to 30 characters and the board's to 70, but paths are not: "/" and 120
  // letters and the added slash make 122.
  const Row rows[] = {
      {"bbstype doorsys", [](const DoorSettings& s) { return N(s.BbsType); }, "11"},
      {"BBSTYPE LOCAL", [](const DoorSettings& s) { return N(s.BbsType); }, "1"},
      {"BbsType Door32", [](const DoorSettings& s) { return N(s.BbsType); }, "15"},
      {"STATUS off", [](const DoorSettings& s) { return N(s.StatusLine); }, "0"},
      {"STATUS OFF\nSTATUS ON", [](const DoorSettings& s) { return N(s.StatusLine); }, "1"},
      {"DIGI", [](const DoorSettings& s) { return N(s.UseDigi) + N(s.UseFossil); }, "10"},
      {"FOSSIL", [](const DoorSettings& s) { return N(s.UseFossil) + N(s.ExternalFossil); }, "10"},
      {"XFOSSIL", [](const DoorSettings& s) { return N(s.UseFossil) + N(s.ExternalFossil); }, "11"},
      {"LOCKBAUD 38400", [](const DoorSettings& s) { return N(s.LockedBaud); }, "38400"},
      {"LOCKBAUD $9600", [](const DoorSettings& s) { return N(s.LockedBaud); }, "38400"},
      {"LOCKBAUD 38400bps", [](const DoorSettings& s) { return N(s.LockedBaud); }, "0"},
      {"PORT2 2E8 5", [](const DoorSettings& s) { return Port(s, 1); }, N(0x2E8) + "/5"},
      {"port4 2e8 10", [](const DoorSettings& s) { return Port(s, 3); }, N(0x2E8) + "/10"},
      {"PORT1", [](const DoorSettings& s) { return Port(s, 0); }, "0/0"},
      {"STATFORE 270", [](const DoorSettings& s) { return N(s.StatusFore); }, "14"},
      {"STATBACK 1", [](const DoorSettings& s) { return N(s.StatusBack); }, "1"},
      {"MAXTIME 30", [](const DoorSettings& s) { return N(s.MaxTime); }, "30"},
      {"MAXTIME thirty", [](const DoorSettings& s) { return N(s.MaxTime); }, "0"},
      {"MONO", [](const DoorSettings& s) { return N(s.LocalColour); }, "0"},
      {"MONO\r\nCOLOR", [](const DoorSettings& s) { return N(s.LocalColour); }, "1"},
      {"COLOR1", [](const DoorSettings& s) { return N(s.OneMeansAnsi); }, "1"},
      {"COMPORT 1\rCOMPORT 3", [](const DoorSettings& s) { return N(s.ComPort); }, "3"},
      {"PAUSECODE [Hit a key]", [](const DoorSettings& s) { return s.PauseCode.str(); }, "[Hit a key]"},
      {"sysopfirst ann marie elisabeth von der heydt", [](const DoorSettings& s) { return s.SysopFirstName.str(); },
       "ann marie elisabeth von der he"},
      {"SYSOPLAST  Lee  ", [](const DoorSettings& s) { return s.SysopLastName.str(); }, "Lee"},
      {"BBSNAME " + std::string(75, 'n') + "END", [](const DoorSettings& s) { return s.BbsName.str(); }, std::string(70, 'n')},
      {"BBSDROP /var/Bbs/Node1", [](const DoorSettings& s) { return s.DropFilePath; }, "/var/Bbs/Node1/"},
      {"BBSDROP /var/bbs/", [](const DoorSettings& s) { return s.DropFilePath; }, "/var/bbs//"},
      {"BBSDROP /srv/My Drops", [](const DoorSettings& s) { return s.DropFilePath; }, "/srv/My Drops/"},
      {"BBSDROP /" + std::string(120, 'd'), [](const DoorSettings& s) { return N(static_cast<int>(s.DropFilePath.size())); }, "122"},
      {"DEVICE1 /dev/ttyUSB0", [](const DoorSettings& s) { return s.PortDevice[0]; }, "/dev/ttyUSB0"},
      {"device4 /dev/serial/by-id/Usb-Modem", [](const DoorSettings& s) { return s.PortDevice[3]; },
       "/dev/serial/by-id/Usb-Modem"},
      {"DEVICE2 /dev/ttyUSB1  \nDEVICE3 /dev/ttyUSB2 ", [](const DoorSettings& s) { return s.PortDevice[1] + "|" + s.PortDevice[2]; },
       "/dev/ttyUSB1|/dev/ttyUSB2"},
      {"DEVICE16 /dev/ttyD15\nDEVICE64 /dev/ttyUSB63", [](const DoorSettings& s) { return s.PortDevice[15] + "|" + s.PortDevice[63]; },
       "/dev/ttyD15|/dev/ttyUSB63"},
      {"DEVICE65 /dev/x\nDEVICE0 /dev/x\nDEVICE05 /dev/x\nDEVICE1X /dev/x", [](const DoorSettings& s) {
         // Counts the filled slots over the whole array, because a bad number could land in any of
         // them. DEVICE65 and DEVICE0 are out of range, DEVICE05 has a leading zero and DEVICE1X a
         // letter behind the digit; none may fill a slot.
         int set = 0;
         for (const auto& d : s.PortDevice) set += d.empty() ? 0 : 1;
         return N(set);
       },
       "0"},
      {"UTF8", [](const DoorSettings& s) { return N(s.CallerUtf8); }, "1"},
      {"", [](const DoorSettings& s) { return N(s.InactivitySeconds); }, "0"},
      {"INACTIVITY 300", [](const DoorSettings& s) { return N(s.InactivitySeconds); }, "300"},
      {"inactivity 0", [](const DoorSettings& s) { return N(s.InactivitySeconds); }, "0"},
      {"INACTIVITY 31\nINACTIVITY $FFFF", [](const DoorSettings& s) { return N(s.InactivitySeconds); }, "65535"},
      // A ";" after a blank starts a comment behind any value; inside a word
      // it is part of it; in double quotes the value is taken as it stands.
      {"BBSDROP /var/bbs/node3   ; where the drop file is", [](const DoorSettings& s) { return s.DropFilePath; }, "/var/bbs/node3/"},
      {"DEVICE1 /dev/ttyUSB0 ;the modem", [](const DoorSettings& s) { return s.PortDevice[0]; }, "/dev/ttyUSB0"},
      {"BBSDROP \"/srv/odd ;drops\"  ; quoted", [](const DoorSettings& s) { return s.DropFilePath; }, "/srv/odd ;drops/"},
      {"BBSNAME The Kettle ; the board's name", [](const DoorSettings& s) { return s.BbsName.str(); }, "The Kettle"},
      {"BBSTYPE DOORSYS ; DOOR.SYS", [](const DoorSettings& s) { return N(s.BbsType); }, "11"},
      {"FOSSIL ;", [](const DoorSettings& s) { return N(s.UseFossil); }, "1"},
      {"PORT2 2E8 ; no line", [](const DoorSettings& s) { return Port(s, 1); }, N(0x2E8) + "/0"},
      {"SYSOPTERMINAL", [](const DoorSettings& s) { return N(s.SysopTerminal); }, "1"},
      // No value is cut: a path keeps its length.
      {"BBSDROP /" + std::string(400, 'd'), [](const DoorSettings& s) { return s.DropFilePath; }, "/" + std::string(400, 'd') + "/"},
  };
  // The line end is added here, so a row spells out just the breaks between its keywords. Those
  // use "\n", "\r\n" and a lone "\r", and each of the three must end a line.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    EXPECT_EQ(row.field(Read(row.file + "\r\n")), row.expected);
  }
}

// The expected numbers are literals, so a renumbered type fails here even where code that uses the
// constants would still compile. Neither 0 nor 2 has a name in this list; 0 is what the /F and /H
// switches give.
TEST_F(ControlFileTest, EveryBbsTypeName) {
  const std::pair<const char*, int> names[] = {
      {"LOCAL", 1},   {"QUICK", 3},     {"PCB12", 4},     {"WWIV", 5},     {"PCB15", 6},
      {"RBBS", 7},    {"PHOENIX", 8},   {"DORINFO1", 9},  {"PCB14", 10},   {"DOORSYS", 11},
      {"SPITFIRE", 12}, {"2AM", 13},    {"TRIBBS", 14},   {"DOOR32", 15},
  };
  for (const auto& [name, type] : names) {
    EXPECT_EQ(Read(std::string("BBSTYPE ") + name).BbsType, type) << name;
  }
}

// Covers which lines reach the door's own hook and in what form. A ";" in the first column, or
// behind a single blank, makes the line a comment; behind two blanks it is taken as a keyword,
// hence ";NOT".
TEST_F(ControlFileTest, CommentsAndUnknownKeywordsGoToTheHook) {
  gHookSeen.clear();
  Read(";comment\r\n ;also a comment\r\n  ;not one\r\nMyWord value More Words  \r\nLonely\r\n"
       "COMPORT 2\r\n",
       RecordHook);
  // Blanks at the end of the line are dropped from the rest, a word standing alone gives an empty
  // value and an empty rest, and COMPORT leaves no entry.
  const std::vector<std::string> expected = {";NOT|ONE|one", "MYWORD|VALUE|value More Words", "LONELY||"};
  EXPECT_EQ(gHookSeen, expected);  // the kit's own keywords are not the door's

  // The words are cut to 80 characters; the rest of the line keeps its
  // length, as a path does.
  gHookSeen.clear();
  // 90 + 1 + 90 makes 181 characters. The value is the first word, cut from 90 to 80 letters,
  // while the rest comes through with all 181. The line has no line end, so this also shows that
  // the last line is read without one.
  const std::string rest = std::string(90, 'v') + " " + std::string(90, 'r');
  Read("Other " + rest, RecordHook);
  EXPECT_EQ(gHookSeen, std::vector<std::string>{"OTHER|" + std::string(80, 'V') + "|" + rest});

  // Without a hook such a line is taken apart all the same and then ignored.
  EXPECT_EQ(Read("Other value\r\nCOMPORT 2\r\n").ComPort, 2);
}

// The file read for each row says BBSTYPE DOORSYS, which is 11. A result of 1 or 0 therefore shows
// a switch replacing the file's type, and 11 shows that no argument was taken for such a switch.
TEST_F(ControlFileTest, Switches) {
  struct Row {
    // The list does not own its strings; they live as long as the table because the rows are
    // initialised in braces in place. Rows copied into a container that outlives the table would
    // point at strings that are gone.
    std::initializer_list<std::string> args;
    std::function<std::string(const DoorSettings&)> field;
    std::string expected;
  };
  // Letters work in either case. "/P/home/Bbs/Drop" is the switch with a path behind it, but
  // "/proc" is not, and "/home/kesh/" is not taken for /H. An unknown letter, a lone "/" and a
  // "C2" without its slash are passed over. A path from /P gets a closing slash if it has none.
  const Row rows[] = {
      {{"/B19200"}, [](const DoorSettings& s) { return N(s.LockedBaud); }, "19200"},
      {{"/c2"}, [](const DoorSettings& s) { return N(s.ComPort); }, "2"},
      {{"/N5"}, [](const DoorSettings& s) { return N(s.NodeNumber); }, "5"},
      {{"/R"}, [](const DoorSettings& s) { return N(s.RipSwitch); }, "4"},
      {{"/V"}, [](const DoorSettings& s) { return N(s.LocalScreenOff); }, "1"},
      {{"/w"}, [](const DoorSettings& s) { return N(s.NetworkSlice); }, "1"},
      {{"/U"}, [](const DoorSettings& s) { return N(s.CallerUtf8); }, "1"},
      {{"/P/home/Bbs/Drop"}, [](const DoorSettings& s) { return s.DropFilePath; }, "/home/Bbs/Drop/"},
      {{"/p/home/bbs/"}, [](const DoorSettings& s) { return s.DropFilePath; }, "/home/bbs/"},
      {{"/L"}, [](const DoorSettings& s) { return N(s.BbsType); }, "1"},
      {{"/F"}, [](const DoorSettings& s) { return N(s.BbsType); }, "0"},
      {{"/h"}, [](const DoorSettings& s) { return N(s.BbsType); }, "0"},
      {{"/H", "/L"}, [](const DoorSettings& s) { return N(s.BbsType); }, "1"},  // the last one wins
      {{"/", "/X5", "C2"}, [](const DoorSettings& s) { return N(s.ComPort); }, "0"},
      // The program's own parameters: a directory is no switch.
      {{"1", "/home/kesh/"}, [](const DoorSettings& s) { return N(s.BbsType); }, "11"},
      {{"1", "/proc"}, [](const DoorSettings& s) { return s.DropFilePath; }, ""},
  };
  for (const Row& row : rows) {
    // Names the first argument alone, and needs each row to have at least one.
    SCOPED_TRACE(*row.args.begin());
    // Must come before Read, because the switches are applied while the control file is being
    // read.
    SetArguments(row.args);
    EXPECT_EQ(row.field(Read("BBSTYPE DOORSYS\r\n")), row.expected);
  }
}

// Pins the order of the two sources. Port, speed and path from the switches are set first and then
// replaced by the file: /C2 gives way to COMPORT 3 and /B2400 to 9600. The local switch is the
// exception, as it is applied last and turns DOORSYS back into local.
TEST_F(ControlFileTest, KeywordsOverrideSwitches) {
  SetArguments({"/C2", "/B2400", "/P/from/switch", "/L"});
  const DoorSettings s = Read("COMPORT 3\r\nLOCKBAUD 9600\r\nBBSDROP /from/file\r\nBBSTYPE DOORSYS\r\n");
  EXPECT_EQ(s.ComPort, 3);
  EXPECT_EQ(s.LockedBaud, 9600);
  EXPECT_EQ(s.DropFilePath, "/from/file/");
  EXPECT_EQ(s.BbsType, BbsLocal);  // /L acts after the file
  // The path is shown once, after the file has had its say, so the switch's path must not appear.
  EXPECT_EQ(ScreenLines(), std::vector<std::string>{"/from/file/"});
}

// Tests the path function by itself first, then the /M switch that feeds it.
TEST_F(ControlFileTest, SuffixGoesBeforeTheExtension) {
  struct Row {
    const char* path;
    const char* suffix;
    const char* expected;
  };
  // The suffix goes before the last dot of the file name: "b.c.d" with "X" becomes "b.cX.d". A dot
  // in a directory name does not count, so "/k.d/node" has no extension and gets its "2" at the
  // end.
  const Row rows[] = {
      {"NODE.CTL", "2", "NODE2.CTL"},          {"/kesh/node3.dat", "AB", "/kesh/node3AB.dat"},
      {"/k.d/node", "2", "/k.d/node2"},        {"/a/b.c.d", "X", "/a/b.cX.d"},
      {"/kesh/node3.dat", "", "/kesh/node3.dat"},
  };
  for (const Row& row : rows) EXPECT_EQ(ControlFilePathWithSuffix(row.path, row.suffix), row.expected);
  // A file name behind a directory of 300 letters still gets its suffix, so the path is not cut on
  // the way.
  std::string longPath = "/" + std::string(300, 'p') + "/node1.dat";
  EXPECT_EQ(ControlFilePathWithSuffix(longPath, "9"), "/" + std::string(300, 'p') + "/node19.dat");

  // The test writes NODE2.CTL but no NODE.CTL, so the port can come from the suffixed name alone.
  WriteFile("NODE2.CTL", "COMPORT 4\r\n");
  SetArguments({"/M2"});
  EXPECT_EQ(ReadControlFile(Dir() + "NODE.CTL").ComPort, 4);
  // The suffix is the first two characters of the switch's value, upper case.
  WriteFile("NODEAB.CTL", "COMPORT 3\r\n");
  // The value "ab7" is cut to "ab" and raised to "AB", which makes NODEAB.CTL. The two files hold
  // different ports, so reading NODE2.CTL again would show.
  SetArguments({"/mab7"});
  const DoorSettings s = ReadControlFile(Dir() + "NODE.CTL");
  EXPECT_EQ(s.ControlFileSuffix, "AB");
  EXPECT_EQ(s.ComPort, 3);
}

// Looks for the requested name in any case first and falls back to kestra.ctl when that is
// missing. The ports differ, 2 and 4, so each check shows which file was read.
TEST_F(ControlFileTest, FoundIgnoringCaseThenKestraCtl) {
  WriteFile("Node7.DAT", "COMPORT 2\n");
  EXPECT_EQ(ReadControlFile(Dir() + "node7.dat").ComPort, 2);

  // The fallback is looked up in the current directory and not beside the requested path, so the
  // test has to move there first.
  EnterDir();
  WriteFile("KESTRA.CTL", "COMPORT 4\n");
  EXPECT_EQ(ReadControlFile(Dir() + "node8.dat").ComPort, 4);
}

// With neither file present the start-up must say so on the screen and in the log, ring the bell,
// wait and end the program with code 0.
TEST_F(ControlFileTest, MissingFileIsReportedAndStops) {
  // Makes the current directory the test's own, which holds no kestra.ctl and is the directory the
  // message has to name.
  EnterDir();
  // The bell count and the clock are running totals, so both are taken before the call and
  // compared as differences.
  std::uint64_t bells = LocalScreen().bells;
  std::int64_t before = MonotonicMs();
  std::string path = Dir() + "node9.dat";
  EXPECT_EQ(StopCode([&] { ReadControlFile(path); }), 0);
  // Dir() ends in a slash, but the message names the directory without it, so the last character
  // is taken off.
  const std::string why = path + " does not exist, and kestra.ctl in " + Dir().substr(0, Dir().size() - 1) + " does not exist";
  // A long path wraps.
  EXPECT_EQ(ScreenLines(), support::AsScreenRows({"ERROR: Configuration file, " + path + ", is missing!", why}));
  EXPECT_EQ(LocalScreen().bells - bells, 4u);
  EXPECT_GE(MonotonicMs() - before, 2000);
  // The log holds each message on one line ended by CR LF, however long the path; wrapping is for
  // the screen.
  EXPECT_EQ(support::ReadFile(Dir() + "ERROR.LOG"),
            "ZEZERAD - 2026-12-22 10:00:00\r\nERROR: Configuration file, " + path + ", is missing!\r\n" + why + "\r\n");
}

// The message names the file, the line and what the keyword takes.
TEST_F(ControlFileTest, InvalidValuesStop) {
  using V = std::vector<std::string>;
  const std::string kInactivityTakes = "INACTIVITY takes 0 (off) or 31 to 65535 seconds";
  const std::string kTab = "words are separated by blanks, and this line holds a tab";
  // The one explanation of several lines; each element is a row on the screen and a line in the
  // log.
  const V types = {"BBSTYPE takes one of:", "  LOCAL QUICK PCB12 WWIV PCB15 RBBS PHOENIX",
                   "  DORINFO1 PCB14 DOORSYS SPITFIRE 2AM TRIBBS DOOR32"};
  struct Case {
    const char* file;
    std::string line;
    V takes;
  } cases[] = {
      {"BBSTYPE FIDO", "line 1: BBSTYPE FIDO", types},
      {"BBSTYPE", "line 1: BBSTYPE", types},
      {"STATUS MAYBE", "line 1: STATUS MAYBE", {"STATUS takes ON or OFF"}},
      {"STATUS", "line 1: STATUS", {"STATUS takes ON or OFF"}},
      {"; a comment\n\nCOMPORT 2\n  STATUS on-ish  ", "line 4: STATUS on-ish", {"STATUS takes ON or OFF"}},
      // no room for the warning 30 seconds before the end, or out of range
      {"INACTIVITY 30", "line 1: INACTIVITY 30", {kInactivityTakes}},
      {"INACTIVITY 1", "line 1: INACTIVITY 1", {kInactivityTakes}},
      {"INACTIVITY 65536", "line 1: INACTIVITY 65536", {kInactivityTakes}},
      {"INACTIVITY -300", "line 1: INACTIVITY -300", {kInactivityTakes}},
      {"INACTIVITY", "line 1: INACTIVITY", {kInactivityTakes}},
      {"INACTIVITY 5min", "line 1: INACTIVITY 5min", {kInactivityTakes}},
      // A path keyword with no value, only blanks or a comment at once.
      {"BBSDROP ; where the drop file is", "line 1: BBSDROP ; where the drop file is", {"BBSDROP takes a directory"}},
      {"BBSDROP    ", "line 1: BBSDROP", {"BBSDROP takes a directory"}},
      {"DEVICE2 ;x", "line 1: DEVICE2 ;x", {"DEVICE2 takes a device path"}},
      // Tabs, and quotes that do not close or have more behind them.
      {"BBSDROP\t/var/bbs", "line 1: BBSDROP?/var/bbs", {kTab}},
      {"\t COMPORT 2", "line 1: ? COMPORT 2", {kTab}},
      {"DEVICE1 /dev/ttyS0\t; tab", "line 1: DEVICE1 /dev/ttyS0?; tab", {kTab}},
      {"BBSDROP \"/var/bbs", "line 1: BBSDROP \"/var/bbs", {"the value's opening \" has no closing \""}},
      {"BBSDROP \"/var\"/bbs", "line 1: BBSDROP \"/var\"/bbs", {"only a comment may follow the value's closing \""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Each case compares the whole screen, so the text of the one before must be gone.
    ResetConsoleForTests();
    // Sets the clock back for each case, since the log record begins with the time and is compared
    // to the second.
    UseTestClock({10, 0, 0, 0});
    // The log is compared as a whole too, so an earlier record must not be left in it. Removing a
    // file that is not there is no error, which covers the first case.
    std::filesystem::remove(Dir() + "ERROR.LOG");
    EXPECT_EQ(StopCode([&] { Read(c.file); }), 0);
    const std::string where = Dir() + "node1.dat " + c.line;
    V expected = {"ERROR: Invalid parameter", where};
    expected.insert(expected.end(), c.takes.begin(), c.takes.end());
    EXPECT_EQ(ScreenLines(), support::AsScreenRows(expected));  // a long path wraps
    // The same lines as on the screen, but under a stamp and with the path unwrapped.
    std::string record = "ZEZERAD - 2026-12-22 10:00:00\r\nERROR: Invalid parameter\r\n" + where + "\r\n";
    for (const std::string& line : c.takes) record += line + "\r\n";
    EXPECT_EQ(support::ReadFile(Dir() + "ERROR.LOG"), record);
  }
}

// Hostile input may be ignored or may stop the program with code 0; a crash or any other exit code
// fails the test.
TEST_F(ControlFileTest, AnyContentIsReadSafely) {
  // The seed is fixed and the standard defines this generator's output, so the same 8192 bytes
  // come out on each run and a failure can be repeated.
  std::mt19937 random(11);
  std::string garbage(8192, '\0');
  for (char& c : garbage) c = static_cast<char>(random() & 0xFF);
  // Random bytes, one endless keyword, a number far too big for any integer type, and a line of
  // NUL bytes with a good keyword after it.
  const std::string contents[] = {garbage, std::string(100000, 'K'), "COMPORT " + std::string(100000, '7'),
                                  std::string(50, '\0') + "\nCOMPORT 2"};
  // Declared outside the loop because the last file's settings are checked after it.
  DoorSettings s;
  for (const std::string& content : contents) {
    // An earlier file may have stopped the program, and that state must not carry over into the
    // next read.
    ResetProgramStopForTests();
    try {
      s = Read(content);
    } catch (const ProgramStopped& stopped) {
      EXPECT_EQ(stopped.exitCode, 0);  // only an invalid value may stop it
    }
  }
  // The last file's second line is COMPORT 2, so a line of 50 NUL bytes must not end the reading
  // early.
  EXPECT_EQ(s.ComPort, 2);
}

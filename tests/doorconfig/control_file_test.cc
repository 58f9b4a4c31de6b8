#include <functional>
#include <random>

#include "doorconfig/control_file.h"
#include "fixture.h"
#include "platform/screen.h"

namespace {

std::string N(int value) { return std::to_string(value); }

int gHookCalls = 0;
std::vector<std::string> gHookSeen;
void RecordHook() {
  ++gHookCalls;
  gHookSeen.push_back(Door.ExtraKeyword.str() + "|" + Door.ExtraValue.str() + "|" + Door.ExtraRest.str());
}

}  // namespace

class ControlFileTest : public DoorConfigTest {
 public:
  // Writes the control file and reads it as the door start-up does.
  void Read(const std::string& contents) {
    WriteFile("node1.dat", contents);
    ReadControlFile(Dir() + "node1.dat");
  }
};

TEST_F(ControlFileTest, DefaultsWithoutKeywords) {
  Door.ComPort = 2;
  Door.StatusFore = 9;
  Door.PortBase = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
  Door.UseFossil = 1;
  Door.LockedBaud = 99;
  Read("; nothing but a comment\r\n\r\n   \r\n");
  EXPECT_EQ(Door.BbsType, BbsLocal);
  EXPECT_EQ(Door.StatusLine, 1);
  EXPECT_EQ(Door.LocalColour, 1);
  EXPECT_EQ(Door.MaxTime, 999);
  EXPECT_EQ(Door.SysopFirstName, "ODRIC");
  EXPECT_EQ(Door.SysopLastName, "TARVEN");
  EXPECT_EQ(Door.BbsName, "The Copper Kettle BBS");
  EXPECT_EQ(Door.PauseCode, "@PAUSE@");
  EXPECT_EQ(Door.UseFossil, 0);
  EXPECT_EQ(Door.LockedBaud, 0);
  // What the start-up set stays.
  EXPECT_EQ(Door.ComPort, 2);
  EXPECT_EQ(Door.StatusFore, 9);
  EXPECT_EQ(Door.PortBase[1], 0x2F8);
  // The drop path is shown on a line of its own, empty here.
  EXPECT_TRUE(ScreenLines().empty());
  EXPECT_EQ(ConsoleWhereY(), 2);
}

TEST_F(ControlFileTest, Keywords) {
  struct Row {
    std::string file;
    std::function<std::string()> field;
    std::string expected;
  };
  const Row rows[] = {
      {"bbstype doorsys", [] { return N(Door.BbsType); }, "11"},
      {"BBSTYPE LOCAL", [] { return N(Door.BbsType); }, "1"},
      {"BbsType Door32", [] { return N(Door.BbsType); }, "15"},
      {"STATUS off", [] { return N(Door.StatusLine); }, "0"},
      {"STATUS OFF\nSTATUS ON", [] { return N(Door.StatusLine); }, "1"},
      {"DIGI", [] { return N(Door.UseDigi) + N(Door.UseFossil); }, "10"},
      {"FOSSIL", [] { return N(Door.UseFossil) + N(Door.ExternalFossil); }, "10"},
      {"XFOSSIL", [] { return N(Door.UseFossil) + N(Door.ExternalFossil); }, "11"},
      {"LOCKBAUD 38400", [] { return N(Door.LockedBaud); }, "38400"},
      {"LOCKBAUD $9600", [] { return N(Door.LockedBaud); }, "38400"},
      {"LOCKBAUD 38400bps", [] { return N(Door.LockedBaud); }, "0"},
      {"PORT2 2E8 5", [] { return N(Door.PortBase[1]) + "/" + N(Door.PortIrq[1]); }, N(0x2E8) + "/5"},
      {"port4 2e8 10", [] { return N(Door.PortBase[3]) + "/" + N(Door.PortIrq[3]); }, N(0x2E8) + "/10"},
      {"PORT1", [] { return N(Door.PortBase[0]) + "/" + N(Door.PortIrq[0]); }, "0/0"},
      {"STATFORE 270", [] { return N(Door.StatusFore); }, "14"},
      {"STATBACK 1", [] { return N(Door.StatusBack); }, "1"},
      {"MAXTIME 30", [] { return N(Door.MaxTime); }, "30"},
      {"MAXTIME thirty", [] { return N(Door.MaxTime); }, "0"},
      {"MONO", [] { return N(Door.LocalColour); }, "0"},
      {"MONO\r\nCOLOR", [] { return N(Door.LocalColour); }, "1"},
      {"COLOR1", [] { return N(Door.OneMeansAnsi); }, "1"},
      {"COMPORT 1\rCOMPORT 3", [] { return N(Door.ComPort); }, "3"},
      {"PAUSECODE [Hit a key]", [] { return Door.PauseCode.str(); }, "[Hit a key]"},
      {"sysopfirst ann marie elisabeth von der heydt", [] { return Door.SysopFirstName.str(); },
       "ann marie elisabeth von der he"},
      {"SYSOPLAST  Lee  ", [] { return Door.SysopLastName.str(); }, "Lee"},
      {"BBSNAME " + std::string(75, 'n') + "END", [] { return Door.BbsName.str(); }, std::string(70, 'n')},
      {"BBSDROP /var/Bbs/Node1", [] { return Door.DropFilePath; }, "/var/Bbs/Node1/"},
      {"BBSDROP /var/bbs/", [] { return Door.DropFilePath; }, "/var/bbs//"},
      {"BBSDROP /srv/My Drops", [] { return Door.DropFilePath; }, "/srv/My Drops/"},
      {"BBSDROP /" + std::string(120, 'd'), [] { return N(static_cast<int>(Door.DropFilePath.size())); }, "122"},
      {"DEVICE1 /dev/ttyUSB0", [] { return Door.PortDevice[0]; }, "/dev/ttyUSB0"},
      {"device4 /dev/serial/by-id/Usb-Modem", [] { return Door.PortDevice[3]; },
       "/dev/serial/by-id/Usb-Modem"},
      {"DEVICE2 /dev/ttyUSB1  \nDEVICE3 /dev/ttyUSB2 ", [] { return Door.PortDevice[1] + "|" + Door.PortDevice[2]; },
       "/dev/ttyUSB1|/dev/ttyUSB2"},
      {"DEVICE16 /dev/ttyD15\nDEVICE64 /dev/ttyUSB63", [] { return Door.PortDevice[15] + "|" + Door.PortDevice[63]; },
       "/dev/ttyD15|/dev/ttyUSB63"},
      {"DEVICE65 /dev/x\nDEVICE0 /dev/x\nDEVICE05 /dev/x\nDEVICE1X /dev/x", [] {
         int set = 0;
         for (const auto& d : Door.PortDevice) set += d.empty() ? 0 : 1;
         return N(set);
       },
       "0"},
      {"UTF8", [] { return N(Door.CallerUtf8); }, "1"},
      {"", [] { return N(Door.InactivitySeconds) + "|" + Door.VisitLogPath; }, "0|"},
      {"INACTIVITY 300", [] { return N(Door.InactivitySeconds); }, "300"},
      {"inactivity 0", [] { return N(Door.InactivitySeconds); }, "0"},
      {"INACTIVITY 31\nINACTIVITY $FFFF", [] { return N(Door.InactivitySeconds); }, "65535"},
      {"LOGFILE /var/log/Kesh Shop/visits.log", [] { return Door.VisitLogPath; },
       "/var/log/Kesh Shop/visits.log"},
      {"logfile " + std::string(200, 'v'), [] { return N(static_cast<int>(Door.VisitLogPath.size())); }, "200"},
      // A ";" after a blank starts a comment behind any value; inside a word
      // it is part of it; in double quotes the value is taken as it stands.
      {"BBSDROP /var/bbs/node3   ; where the drop file is", [] { return Door.DropFilePath; }, "/var/bbs/node3/"},
      {"DEVICE1 /dev/ttyUSB0 ;the modem", [] { return Door.PortDevice[0]; }, "/dev/ttyUSB0"},
      {"LOGFILE /var/log/shop;1.log  ; one log for all nodes", [] { return Door.VisitLogPath; },
       "/var/log/shop;1.log"},
      {"BBSDROP \"/srv/odd ;drops\"  ; quoted", [] { return Door.DropFilePath; }, "/srv/odd ;drops/"},
      {"BBSNAME The Kettle ; the board's name", [] { return Door.BbsName.str(); }, "The Kettle"},
      {"BBSTYPE DOORSYS ; DOOR.SYS", [] { return N(Door.BbsType); }, "11"},
      {"FOSSIL ;", [] { return N(Door.UseFossil); }, "1"},
      {"PORT2 2E8 ; no line", [] { return N(Door.PortBase[1]) + "/" + N(Door.PortIrq[1]); }, N(0x2E8) + "/0"},
      {"SYSOPTERMINAL", [] { return N(Door.SysopTerminal); }, "1"},
      // No value is cut: a path keeps its length.
      {"LOGFILE /" + std::string(299, 'l') + " ; long", [] { return Door.VisitLogPath; }, "/" + std::string(299, 'l')},
      {"BBSDROP /" + std::string(400, 'd'), [] { return Door.DropFilePath; }, "/" + std::string(400, 'd') + "/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    Door = DoorSession{};
    Read(row.file + "\r\n");
    EXPECT_EQ(row.field(), row.expected);
  }
}

TEST_F(ControlFileTest, EveryBbsTypeName) {
  const std::pair<const char*, int> names[] = {
      {"LOCAL", 1},   {"QUICK", 3},     {"PCB12", 4},     {"WWIV", 5},     {"PCB15", 6},
      {"RBBS", 7},    {"PHOENIX", 8},   {"DORINFO1", 9},  {"PCB14", 10},   {"DOORSYS", 11},
      {"SPITFIRE", 12}, {"2AM", 13},    {"TRIBBS", 14},   {"DOOR32", 15},
  };
  for (const auto& [name, type] : names) {
    Door = DoorSession{};
    Read(std::string("BBSTYPE ") + name);
    EXPECT_EQ(Door.BbsType, type) << name;
  }
}

TEST_F(ControlFileTest, CommentsAndUnknownKeywordsGoToTheHook) {
  gHookCalls = 0;
  gHookSeen.clear();
  Door.ExtraKeywordHook = RecordHook;
  Read(";comment\r\n ;also a comment\r\n  ;not one\r\nMyWord value More Words  \r\nLonely\r\n");
  const std::vector<std::string> expected = {";NOT|ONE|one", "MYWORD|VALUE|value More Words", "LONELY||"};
  EXPECT_EQ(gHookSeen, expected);

  // Without a hook the line is taken apart all the same and then ignored.
  Door = DoorSession{};
  Read("Other " + std::string(90, 'v') + " " + std::string(90, 'r'));
  EXPECT_EQ(Door.ExtraKeyword, "OTHER");
  EXPECT_EQ(Door.ExtraValue, std::string(80, 'V'));
  EXPECT_EQ(Door.ExtraRest, std::string(80, 'v'));
}

TEST_F(ControlFileTest, Switches) {
  struct Row {
    std::initializer_list<std::string> args;
    std::function<std::string()> field;
    std::string expected;
  };
  const Row rows[] = {
      {{"/B19200"}, [] { return N(Door.LockedBaud); }, "19200"},
      {{"/c2"}, [] { return N(Door.ComPort); }, "2"},
      {{"/N5"}, [] { return N(Door.NodeNumber); }, "5"},
      {{"/R"}, [] { return N(Door.RipSwitch); }, "4"},
      {{"/V"}, [] { return N(Door.LocalScreenOff); }, "1"},
      {{"/w"}, [] { return N(Door.NetworkSlice); }, "1"},
      {{"/U"}, [] { return N(Door.CallerUtf8); }, "1"},
      {{"/P/home/Bbs/Drop"}, [] { return Door.DropFilePath; }, "/home/Bbs/Drop/"},
      {{"/p/home/bbs/"}, [] { return Door.DropFilePath; }, "/home/bbs/"},
      {{"/L"}, [] { return N(Door.BbsType); }, "1"},
      {{"/F"}, [] { return N(Door.BbsType); }, "0"},
      {{"/h"}, [] { return N(Door.BbsType); }, "0"},
      {{"/H", "/L"}, [] { return N(Door.BbsType); }, "1"},  // the last one wins
      {{"/", "/X5", "C2"}, [] { return N(Door.ComPort); }, "0"},
      // The program's own parameters: a directory is no switch.
      {{"1", "/home/kesh/"}, [] { return N(Door.BbsType); }, "11"},
      {{"1", "/proc"}, [] { return Door.DropFilePath; }, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(*row.args.begin());
    Door = DoorSession{};
    SetArguments(row.args);
    Read("BBSTYPE DOORSYS\r\n");
    EXPECT_EQ(row.field(), row.expected);
  }
}

TEST_F(ControlFileTest, KeywordsOverrideSwitches) {
  SetArguments({"/C2", "/B2400", "/P/from/switch", "/L"});
  Read("COMPORT 3\r\nLOCKBAUD 9600\r\nBBSDROP /from/file\r\nBBSTYPE DOORSYS\r\n");
  EXPECT_EQ(Door.ComPort, 3);
  EXPECT_EQ(Door.LockedBaud, 9600);
  EXPECT_EQ(Door.DropFilePath, "/from/file/");
  EXPECT_EQ(Door.BbsType, BbsLocal);  // /L acts after the file
  EXPECT_EQ(ScreenLines(), std::vector<std::string>{"/from/file/"});
}

TEST_F(ControlFileTest, SuffixGoesBeforeTheExtension) {
  struct Row {
    const char* path;
    const char* suffix;
    const char* expected;
  };
  const Row rows[] = {
      {"NODE.CTL", "2", "NODE2.CTL"},          {"/kesh/node3.dat", "AB", "/kesh/node3AB.dat"},
      {"/k.d/node", "2", "/k.d/node2"},        {"/a/b.c.d", "X", "/a/b.cX.d"},
      {"/kesh/node3.dat", "", "/kesh/node3.dat"},
  };
  for (const Row& row : rows) EXPECT_EQ(ControlFilePathWithSuffix(row.path, row.suffix), row.expected);
  std::string longPath = "/" + std::string(300, 'p') + "/node1.dat";
  EXPECT_EQ(ControlFilePathWithSuffix(longPath, "9"), "/" + std::string(300, 'p') + "/node19.dat");

  WriteFile("NODE2.CTL", "COMPORT 4\r\n");
  SetArguments({"/M2"});
  ReadControlFile(Dir() + "NODE.CTL");
  EXPECT_EQ(Door.ComPort, 4);
  // The suffix is the first two characters of the switch's value, upper case.
  WriteFile("NODEAB.CTL", "COMPORT 3\r\n");
  SetArguments({"/mab7"});
  ReadControlFile(Dir() + "NODE.CTL");
  EXPECT_EQ(Door.ControlFileSuffix, "AB");
  EXPECT_EQ(Door.ComPort, 3);
}

TEST_F(ControlFileTest, FoundIgnoringCaseThenKestraCtl) {
  WriteFile("Node7.DAT", "COMPORT 2\n");
  ReadControlFile(Dir() + "node7.dat");
  EXPECT_EQ(Door.ComPort, 2);

  EnterDir();
  WriteFile("KESTRA.CTL", "COMPORT 4\n");
  ReadControlFile(Dir() + "node8.dat");
  EXPECT_EQ(Door.ComPort, 4);
}

TEST_F(ControlFileTest, MissingFileIsReportedAndStops) {
  EnterDir();
  std::uint64_t bells = LocalScreen().bells;
  std::int64_t before = MonotonicMs();
  std::string path = Dir() + "node9.dat";
  EXPECT_EQ(StopCode([&] { ReadControlFile(path); }), 0);
  const std::string why = path + " does not exist, and kestra.ctl in " + Dir().substr(0, Dir().size() - 1) + " does not exist";
  // A long path wraps.
  EXPECT_EQ(ScreenLines(), support::AsScreenRows({"ERROR: Configuration file, " + path + ", is missing!", why}));
  EXPECT_EQ(LocalScreen().bells - bells, 4u);
  EXPECT_GE(MonotonicMs() - before, 2000);
  EXPECT_EQ(support::ReadFile(Dir() + "ERROR.LOG"),
            "ZEZERAD - 2026-12-22 10:00:00\r\nERROR: Configuration file, " + path + ", is missing!\r\n" + why + "\r\n");
}

// The message names the file, the line and what the keyword takes.
TEST_F(ControlFileTest, InvalidValuesStop) {
  using V = std::vector<std::string>;
  const std::string kInactivityTakes = "INACTIVITY takes 0 (off) or 31 to 65535 seconds";
  const std::string kLogFileTakes = "LOGFILE takes the path of a file";
  const std::string kTab = "words are separated by blanks, and this line holds a tab";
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
      {"LOGFILE", "line 1: LOGFILE", {kLogFileTakes}},
      {"LOGFILE /var/log/", "line 1: LOGFILE /var/log/", {kLogFileTakes}},
      {"LOGFILE   ; the visits", "line 1: LOGFILE   ; the visits", {kLogFileTakes}},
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
    ResetConsoleForTests();
    UseTestClock({10, 0, 0, 0});
    std::filesystem::remove(Dir() + "ERROR.LOG");
    EXPECT_EQ(StopCode([&] { Read(c.file); }), 0);
    const std::string where = Dir() + "node1.dat " + c.line;
    V expected = {"ERROR: Invalid parameter", where};
    expected.insert(expected.end(), c.takes.begin(), c.takes.end());
    EXPECT_EQ(ScreenLines(), support::AsScreenRows(expected));  // a long path wraps
    std::string record = "ZEZERAD - 2026-12-22 10:00:00\r\nERROR: Invalid parameter\r\n" + where + "\r\n";
    for (const std::string& line : c.takes) record += line + "\r\n";
    EXPECT_EQ(support::ReadFile(Dir() + "ERROR.LOG"), record);
  }
}

TEST_F(ControlFileTest, AnyContentIsReadSafely) {
  std::mt19937 random(11);
  std::string garbage(8192, '\0');
  for (char& c : garbage) c = static_cast<char>(random() & 0xFF);
  const std::string contents[] = {garbage, std::string(100000, 'K'), "COMPORT " + std::string(100000, '7'),
                                  std::string(50, '\0') + "\nCOMPORT 2"};
  for (const std::string& content : contents) {
    Door = DoorSession{};
    ResetProgramStopForTests();
    try {
      Read(content);
    } catch (const ProgramStopped& stopped) {
      EXPECT_EQ(stopped.exitCode, 0);  // only an invalid value may stop it
    }
  }
  EXPECT_EQ(Door.ComPort, 2);
}

// SPDX-License-Identifier: MIT
// The sysop's terminal as sysops have it: a TERM this machine has no
// description for, a window of 24 rows that is resized, one of 60 columns
// and a burst of resizes, Alt keys and Ctrl-Space at the shop's menu, a KESH
// directory named in UTF-8; and the caller's terminal: every shop screen
// starts at the top, and a line that is the door's controlling terminal
// never gets the sysop's screen.
#include "visit_fixture.h"

namespace visit {
namespace {

class SysopTerminalTest : public VisitTest {
 protected:
  // A local logon on the sysop's pane, with environment settings first.
  void StartLocalVisit(const std::string& environment = "") {
    MakeKesh();
    ASSERT_TRUE(sysop_.Start(environment + Quote(binary_) + " 1 " + Quote(kesh_)));
    ASSERT_TRUE(sysop_.WaitFor("Please enter your name below")) << sysop_.Screen();
    sysop_.Keys("Enter");
    ASSERT_TRUE(sysop_.WaitFor("Shall you enter?")) << sysop_.Screen();
  }
  // The row (1-based) that holds the text, 0 when none does.
  int RowOf(const std::string& text) {
    const std::string screen = sysop_.Screen();
    for (int n = 1; n <= 40; ++n)
      if (Row(screen, n).find(text) != std::string::npos) return n;
    return 0;
  }
  bool StatusOnRow(int row) {
    return Poll([&] { return RowOf("The Zez Erad - Node 1") == row; }, 20);
  }
  void KickAndExpectSaved(const std::string& expected) {
    sysop_.Type("k");
    EXPECT_EQ(sysop_.WaitForExit(), 0) << sysop_.Screen();
    ExpectSavedAndUnlocked(expected);
  }
};

TEST_F(SysopTerminalTest, TerminalWithoutADescriptionShowsTheWholeView) {
  StartLocalVisit("TERM=xterm-kitty ");
  EXPECT_TRUE(StatusOnRow(25)) << sysop_.Screen();
  EnterAndBuyHampster(sysop_);
  KickAndExpectSaved(AfterHampster());
}

// 24 rows: the status line on the last one, the shop above it; a resize to
// 30 rows and back redraws each time.
TEST_F(SysopTerminalTest, ShortWindowKeepsTheStatusLineAndFollowsResizes) {
  ASSERT_TRUE(sysop_.Start("true"));  // a pane of 24 rows before the program starts
  ASSERT_EQ(sysop_.WaitForExit(), 0);
  sysop_.Resize(80, 24);
  StartLocalVisit();
  EXPECT_TRUE(StatusOnRow(24)) << sysop_.Screen();
  int menu = RowOf("Shall you enter?");
  EXPECT_GT(menu, 0);
  EXPECT_LT(menu, 24);
  sysop_.Resize(80, 30);
  EXPECT_TRUE(StatusOnRow(25)) << sysop_.Screen();
  EXPECT_EQ(Row(sysop_.Screen(), 26), "");
  sysop_.Resize(80, 24);
  EXPECT_TRUE(StatusOnRow(24)) << sysop_.Screen();
  EXPECT_GT(RowOf("Shall you enter?"), 0) << sysop_.Screen();
  EnterAndBuyHampster(sysop_);
  KickAndExpectSaved(AfterHampster());
}

// 60 columns: the view shows the 60 of the screen's 80 around the cursor. A
// name typed past the right edge at the logon takes the view along, and
// Backspace brings it back only as far as the cursor goes; once the window
// has been wide, the shop shows its first 60 columns with the status line's
// title. Then a burst of resizes: the view is drawn for the last size, and
// the visit goes on.
TEST_F(SysopTerminalTest, NarrowWindowFollowsTheCursorAndOutlastsAResizeStorm) {
  ASSERT_TRUE(sysop_.Start("true"));  // a pane of 60 columns before the program starts
  ASSERT_EQ(sysop_.WaitForExit(), 0);
  sysop_.Resize(60, 25);
  MakeKesh();
  ASSERT_TRUE(sysop_.Start(Quote(binary_) + " 1 " + Quote(kesh_)));
  ASSERT_TRUE(sysop_.WaitFor("your name below")) << sysop_.Screen();
  auto shows = [&](const std::string& text, const std::string& row) {
    return Poll([&] { return RowOf(text) > 0 && Row(sysop_.Screen(), RowOf(text)).rfind(row, 0) == 0; }, 20);
  };
  // After the prompt's ">" in column 1: the cursor ends in column 72, and
  // the view shows columns 13 to 72.
  std::string typed;
  for (int i = 0; i < 7; ++i) typed += "abcdefghij";
  sysop_.Type(typed);
  EXPECT_TRUE(shows(typed.substr(11), typed.substr(11))) << sysop_.Screen();
  EXPECT_TRUE(shows("your name below", " your name below")) << sysop_.Screen();
  std::string erase;
  for (std::size_t i = 0; i < typed.size(); ++i) erase += " BSpace";
  sysop_.Keys(erase);
  EXPECT_TRUE(shows("your name below", "lease enter your name below")) << sysop_.Screen();  // from column 2
  sysop_.Resize(80, 25);
  EXPECT_TRUE(shows("your name below", "Please enter your name below")) << sysop_.Screen();
  sysop_.Resize(60, 25);
  EXPECT_TRUE(shows("your name below", "Please enter your name below")) << sysop_.Screen();
  sysop_.Keys("Enter");
  ASSERT_TRUE(sysop_.WaitFor("Shall you enter? [N]:")) << sysop_.Screen();
  EXPECT_TRUE(StatusOnRow(25)) << sysop_.Screen();
  EXPECT_EQ(Row(sysop_.Screen(), 1), "After following a path into the woods, you come to a small b");

  // Widths and heights from far too small to larger than the screen, ending
  // at 80 by 24: the status line with its clock on row 24, once.
  const int sizes[][2] = {{40, 10}, {100, 40}, {20, 5}, {79, 24}, {120, 12}, {60, 25}, {81, 26}, {30, 30}};
  for (int round = 0; round < 5; ++round)
    for (const auto& size : sizes) sysop_.Resize(size[0], size[1]);
  sysop_.Resize(80, 24);
  EXPECT_TRUE(StatusOnRow(24)) << sysop_.Screen();
  EXPECT_TRUE(Poll([&] { return Row(sysop_.Screen(), 24).find(':') != std::string::npos; }, 20))
      << "no clock on the status line:\n" << sysop_.Screen();
  const std::string screen = sysop_.Screen();
  EXPECT_EQ(screen.find("Node 1"), screen.rfind("Node 1")) << screen;
  int prompt = RowOf("Shall you enter? [N]:");
  EXPECT_GT(prompt, 0) << screen;
  EXPECT_LT(prompt, 24) << screen;
  EnterAndBuyHampster(sysop_);
  KickAndExpectSaved(AfterHampster());
}

// A dumb terminal: the caller's visit runs without the view, and the sysop
// is told why once on stderr.
TEST_F(SysopTerminalTest, DumbTerminalRunsTheVisitWithoutTheView) {
  std::string tty = StartCaller();
  MakeKesh("--remote " + Quote(drop_) + " --device " + Quote(tty));
  const std::string err = dir_ + "/stderr.txt";
  ASSERT_TRUE(sysop_.Start("TERM=dumb " + Quote(binary_) + " 1 " + Quote(kesh_) + " 2>" + Quote(err)));
  EnterAndBuyHampster(caller_);
  caller_.Type("k");
  EXPECT_EQ(sysop_.WaitForExit(), 0) << sysop_.Screen();
  ExpectSavedAndUnlocked(AfterHampster());
  EXPECT_EQ(ReadFile(err), "ZEZERAD: no local view: the terminal (TERM=dumb) cannot place the cursor.\n");
  EXPECT_EQ(sysop_.Screen().find("Rahkar"), std::string::npos) << sysop_.Screen();
}

// Setup and a local logon are typed at a terminal: with a dumb one or none
// at all they say so on stderr, record it in ERROR.LOG and end with 100.
TEST_F(SysopTerminalTest, LocalDialoguesWithoutAKeyboardSaySoAndEnd) {
  MakeKesh();
  const std::string err = dir_ + "/stderr.txt";
  struct Case {
    const char* name;
    std::string command;
    const char* why;
  } cases[] = {
      {"setup on a dumb terminal", "TERM=dumb " + Quote(binary_) + " config", "cannot place the cursor"},
      {"local logon without a terminal", "setsid -w " + Quote(binary_) + " 1 " + Quote(kesh_) + " </dev/null",
       "there is no terminal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ + "/ERROR.LOG");
    ASSERT_TRUE(sysop_.Start(c.command + " 2>" + Quote(err)));
    EXPECT_EQ(sysop_.WaitForExit(), 100) << sysop_.Screen();
    const std::string said = ReadFile(err);
    EXPECT_NE(said.find(c.why), std::string::npos) << said;
    EXPECT_NE(said.find("While waiting for a key at the local keyboard"), std::string::npos) << said;
    const std::string log = ReadFile(dir_ + "/ERROR.LOG");
    EXPECT_NE(log.find("Disk read error, read past eof"), std::string::npos) << log;
    EXPECT_NE(log.find(c.why), std::string::npos) << log;
  }
  EXPECT_TRUE(ReadFile(kesh_ + "player.dat") == before_);
}

// Alt+B is no Esc, and Ctrl-Space is a key of its own: it does not pair with
// the D after it into F10, which would eject the caller.
TEST_F(SysopTerminalTest, AltKeysAndCtrlSpaceLeaveTheVisitRunning) {
  StartLocalVisit();
  sysop_.Type("y");
  ASSERT_TRUE(sysop_.WaitFor("<MORE>")) << sysop_.Screen();
  sysop_.Type(" ");
  ASSERT_TRUE(sysop_.WaitFor("What do you wish to do?")) << sysop_.Screen();
  sysop_.Keys("M-b");
  sysop_.Keys("C-Space");
  sysop_.Type("b");
  ASSERT_TRUE(sysop_.WaitFor("What do you wish to buy?")) << sysop_.Screen();
  sysop_.Keys("C-Space");
  sysop_.Type("D");
  ASSERT_TRUE(sysop_.WaitFor("Buy the")) << sysop_.Screen();
  EXPECT_EQ(sysop_.Screen().find("The SYSOP has terminated the game"), std::string::npos);
  sysop_.Type("n");
  ASSERT_TRUE(sysop_.WaitFor("What do you wish to do?")) << sysop_.Screen();
  KickAndExpectSaved(before_);
}

TEST_F(SysopTerminalTest, SetupVerifiesADirectoryNamedInUtf8) {
  kesh_ = dir_ + "/K\xC3\xA9sh/";
  MakeKesh();
  std::ofstream(kesh_ + "3rdparty.dat", std::ios::binary) << "Other Module\r\n";
  ASSERT_TRUE(sysop_.Start("LANG=C.UTF-8 " + Quote(binary_) + " config"));
  ASSERT_TRUE(sysop_.WaitFor("Please enter your KESH path")) << sysop_.Screen();
  sysop_.Type(kesh_);
  sysop_.Keys("Enter");
  ASSERT_TRUE(sysop_.WaitFor("Path is...VERIFIED!")) << sysop_.Screen();
  EXPECT_NE(sysop_.Screen().find("K\xC3\xA9sh"), std::string::npos) << sysop_.Screen();
  sysop_.Keys("Space");
  EXPECT_EQ(sysop_.WaitForExit(), 0) << sysop_.Screen();
  EXPECT_NE(ReadFile(kesh_ + "3rdparty.dat").find(" * " + kesh_ + "\r\n"), std::string::npos);
}

// The caller's terminal (tmux, as most clients are) clears without homing the
// cursor: each screen of the shop must still start at its top.
TEST_F(SysopTerminalTest, EveryShopScreenStartsAtTheCallersTopRow) {
  std::string tty = StartCaller();
  MakeKesh("--remote " + Quote(drop_) + " --device " + Quote(tty));
  StartDoor();
  ASSERT_TRUE(caller_.WaitFor("Shall you enter?", 30)) << caller_.Screen() << sysop_.Screen();
  EXPECT_NE(Row(caller_.Screen(), 1).find("After following a path"), std::string::npos) << caller_.Screen();
  caller_.Type("y");
  ASSERT_TRUE(caller_.WaitFor("<MORE>")) << caller_.Screen();
  EXPECT_NE(Row(caller_.Screen(), 1).find("As you enter the building"), std::string::npos) << caller_.Screen();
  caller_.Type(" ");
  ASSERT_TRUE(caller_.WaitFor("What do you wish to do?")) << caller_.Screen();
  EXPECT_NE(Row(caller_.Screen(), 2).find("Rahkar's Zez Erad"), std::string::npos) << caller_.Screen();
  caller_.Type("k");
  EXPECT_EQ(sysop_.WaitForExit(), 0) << sysop_.Screen();
}

// FOSSIL says the caller is on the door's terminal (its standard input and
// output, here a tmux pane) and the drop file is missing: the start-up
// stops, and not one byte of the sysop's screen or of the message reaches
// the line.
TEST_F(SysopTerminalTest, CallersControllingTerminalGetsNothingOfTheSysopsScreen) {
  MakeKesh("--remote " + Quote(drop_) + " --fossil");
  fs::remove(drop_ + "/DOOR.SYS");
  const std::string line = dir_ + "/line.out";
  ASSERT_TRUE(sysop_.StartHeld(Quote(binary_) + " 1 " + Quote(kesh_)));
  sysop_.PipeOutputTo(line);
  sysop_.Go();
  EXPECT_EQ(sysop_.WaitForExit(), 0) << sysop_.Screen();
  const std::string sent = ReadFile(line);
  EXPECT_EQ(sent.find('\x1b'), std::string::npos) << ::testing::PrintToString(sent);
  EXPECT_EQ(sent.find(dir_), std::string::npos) << ::testing::PrintToString(sent);
  EXPECT_EQ(sent.find("DOOR.SYS"), std::string::npos) << ::testing::PrintToString(sent);
}

// The door as the command of a tmux window of the sysop's own (`tmux
// new-window 'ZEZERAD 1 /opt/kesh/'`): it leads the window's session as a
// board's door leads its, yet the window is the sysop's, and the view is
// drawn there while the caller is on the serial line.
TEST_F(SysopTerminalTest, TheSysopsOwnTmuxWindowForTheDoorShowsTheView) {
  std::string tty = StartCaller();
  MakeKesh("--remote " + Quote(drop_) + " --device " + Quote(tty));
  ASSERT_TRUE(sysop_.StartAsPaneCommand(Quote(binary_) + " 1 " + Quote(kesh_)));
  ASSERT_TRUE(caller_.WaitFor("Shall you enter? [N]:")) << caller_.Screen() << sysop_.Screen();
  EXPECT_TRUE(StatusOnRow(25)) << sysop_.Screen();
  caller_.Type("n");
  ASSERT_TRUE(caller_.WaitFor("<MORE>")) << caller_.Screen();
  caller_.Type(" ");
  EXPECT_EQ(sysop_.WaitForExit(), 0) << sysop_.Screen();
  EXPECT_TRUE(ReadFile(kesh_ + "player.dat") == before_);
}

// A board run as a tmux window's command (wwivd, sbbs) starts the door on
// the window's terminal, which the board keeps as its console: a program
// other than a shell stands between the window's session and the door
// (here timeout, which starts its command as a board does). The door takes
// the terminal for a board's: the serial route without FOSSIL is refused,
// and nothing is drawn on the window or sent down the serial line.
TEST_F(SysopTerminalTest, ABoardInATmuxWindowKeepsItsTerminal) {
  std::string tty = StartCaller();
  MakeKesh("--remote " + Quote(drop_) + " --device " + Quote(tty));
  ASSERT_TRUE(sysop_.StartAsPaneCommand("timeout --foreground 60 " + Quote(binary_) + " 1 " + Quote(kesh_)));
  EXPECT_EQ(sysop_.WaitForExit(), 0) << sysop_.Screen();
  EXPECT_NE(ReadFile(dir_ + "/ERROR.LOG").find("ERROR: The drop file names COM1"), std::string::npos)
      << ReadFile(dir_ + "/ERROR.LOG");
  const std::string window = sysop_.Screen();  // empty but for tmux's note on the pane's end
  EXPECT_EQ(window.find("Zez Erad"), std::string::npos) << window;
  EXPECT_EQ(window.find("ERROR"), std::string::npos) << window;
  EXPECT_EQ(caller_.Screen().find("Rahkar"), std::string::npos) << caller_.Screen();
}

// At a shell prompt, as a sysop tries the door first: KESH's directory typed
// without its "/", and no node control file in it. The message shows at the
// prompt, as plain text; so does why there is no view on a dumb terminal,
// where a local logon cannot be typed.
TEST_F(SysopTerminalTest, StartUpErrorsAtAShellPromptAreShownThere) {
  MakeKesh();
  fs::rename(kesh_ + "node1.dat", dir_ + "/node1.dat");
  ASSERT_TRUE(sysop_.Start("PS1='$ ' sh -i"));
  const std::string withoutSlash = kesh_.substr(0, kesh_.size() - 1);
  sysop_.Type(Quote(binary_) + " 1 " + Quote(withoutSlash) + "; echo rc=$?");
  sysop_.Keys("Enter");
  EXPECT_TRUE(sysop_.WaitFor("ZEZERAD Node 1: ERROR: Configuration file, " + kesh_ + "node1.dat, is missing!"))
      << sysop_.Screen();
  EXPECT_TRUE(sysop_.WaitFor("rc=0")) << sysop_.Screen();
  EXPECT_EQ(sysop_.Screen().find("Node 1    "), std::string::npos) << sysop_.Screen();  // no status line

  fs::rename(dir_ + "/node1.dat", kesh_ + "node1.dat");
  sysop_.Type("TERM=dumb " + Quote(binary_) + " 1 " + Quote(kesh_) + "; echo rc=$?");
  sysop_.Keys("Enter");
  EXPECT_TRUE(sysop_.WaitFor("ZEZERAD: no local view: the terminal (TERM=dumb) cannot place the cursor."))
      << sysop_.Screen();
  EXPECT_TRUE(sysop_.WaitFor("rc=100")) << sysop_.Screen();
  sysop_.Type("exit");
  sysop_.Keys("Enter");
  EXPECT_EQ(sysop_.WaitForExit(), 0) << sysop_.Screen();
}

}  // namespace
}  // namespace visit

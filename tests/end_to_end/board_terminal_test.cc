// SPDX-License-Identifier: MIT
// Which terminal is whose, with the real program. A board that runs the door
// on a pseudo-terminal of its own (forkpty: a session the door leads, the
// terminal on its standard input and output) puts the caller there: the
// sysop's view and keys must never reach it, whatever the drop file says.
// The sysop's own terminals that look the same (ssh -t, a tmux window made
// for the door) and a shell's terminal are the sysop's.
#include <errno.h>
#include <sys/socket.h>

#include <atomic>
#include <mutex>

#include "fault_fixture.h"

namespace faults {
namespace {

// The board's pseudo-terminal: what the door writes on it is read all the
// time (the view may draw a lot), and the test sees it as text.
class BoardTerminal {
 public:
  BoardTerminal() : pty_({.rows = 25, .columns = 80}) {}
  ~BoardTerminal() { HangUp(); }
  BoardTerminal(const BoardTerminal&) = delete;
  BoardTerminal& operator=(const BoardTerminal&) = delete;

  bool Open() const { return pty_.Open(); }
  int Slave() const { return pty_.slave; }
  const std::string& Name() const { return pty_.name; }
  void ReleaseSlave() { pty_.CloseSlave(); }

  void Read() {
    reader_ = std::thread([this] {
      char buf[4096];
      while (!stop_) {
        pollfd p{pty_.master, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = ::read(pty_.master, buf, sizeof buf);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return;  // the door has gone
        std::lock_guard<std::mutex> lock(m_);
        raw_.append(buf, static_cast<std::size_t>(n));
      }
    });
  }
  void Type(const std::string& keys) const { (void)pty_.Write(keys); }
  void Send(const std::string& keys) const { Type(keys); }
  // Everything the terminal was sent, as sent.
  std::string Raw() {
    std::lock_guard<std::mutex> lock(m_);
    return raw_;
  }
  std::string Text() { return Visible(Raw()); }
  // Waits for the text to show after the last text waited for.
  bool WaitFor(const std::string& text, int seconds = 30) {
    return support::Poll(
        [&] {
          const std::string shown = Visible(Raw());
          const std::size_t at = shown.find(text, seen_);
          if (at == std::string::npos) return false;
          seen_ = at + text.size();
          return true;
        },
        seconds);
  }
  void HangUp() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    pty_.CloseMaster();
  }

 private:
  support::PtyPair pty_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::string raw_;
  std::size_t seen_ = 0;
};

// One run of the door on a board's terminal, in a scratch directory of its
// own with a sample KESH directory.
struct BoardRun {
  ScratchDir scratch;
  BoardTerminal board;
  std::string dir = scratch.path(), kesh = dir + "/kesh/", drop = dir + "/bbs", before;

  // The sample KESH directory; empty, or what went wrong.
  std::string Make(const std::string& options) {
    std::string why;
    if (!board.Open()) return "no pseudo-terminal";
    if (!MakeSample(kesh, options, &why)) return why;
    before = ReadFile(kesh + "player.dat");
    return "";
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // The door started as the board starts it, on the board's terminal, with
  // the environment entries given; its stderr goes to the board's log.
  std::unique_ptr<DoorProcess> Start(const std::vector<std::string>& env = {}) {
    std::vector<std::string> all = {"TERM=xterm-256color"};
    all.insert(all.end(), env.begin(), env.end());
    auto door = std::make_unique<DoorProcess>(
        DoorProcess::Options{dir, {support::BuiltPrograms().binary, "1", kesh}, all, board.Slave(), true});
    board.ReleaseSlave();
    board.Read();
    return door;
  }
  std::string BoardLog() const { return ReadFile(dir + "/door-output.txt"); }
  std::string ErrorLog() const { return ReadFile(dir + "/ERROR.LOG"); }
};

// DOOR.SYS names COM1, whose device is there (a line the test holds), and
// the node control file has no FOSSIL: refused, with the fix in ERROR.LOG
// only (a board may show the door's stderr to the caller), and not one byte
// on the board's terminal or on the serial line. The same when tmux variables come from a board started in a
// tmux window: the door's terminal is the board's, not that window. The
// sysop's own look-alikes, and SYSOPTERMINAL, get the serial visit with the
// view on the terminal.
TEST(BoardTerminal, SerialRouteOnTheBoardsTerminalIsRefusedUnlessTheTerminalIsTheSysops) {
  if (!support::BuiltPrograms().Ready()) GTEST_FAIL() << support::BuiltPrograms().missing;
  struct Case {
    const char* name;
    std::vector<std::string> env;
    const char* control;  // appended to the node control file
    bool sysops;
  };
  const Case cases[] = {
      {"a board's terminal", {}, "", false},
      {"a board started in a tmux window", {"TMUX=/tmp/tmux-0/default,999999,0", "TMUX_PANE=%1"}, "", false},
      {"ssh -t", {"SSH_TTY=@"}, "", true},
      {"SYSOPTERMINAL", {}, "SYSOPTERMINAL   ; the sysop runs this node by hand\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardRun run;
    CallerLine serial;
    ASSERT_TRUE(serial.Open());
    ASSERT_EQ(run.Make("--remote " + Quote(run.drop) + " --device " + Quote(serial.Device())), "");
    run.Write(run.kesh + "node1.dat", ReadFile(run.kesh + "node1.dat") + c.control);
    std::vector<std::string> env;
    for (std::string e : c.env) env.push_back(e.back() == '@' ? e.substr(0, e.size() - 1) + run.board.Name() : e);
    auto door = run.Start(env);
    if (c.sysops) {
      ASSERT_TRUE(serial.WaitFor("Shall you enter? [N]:")) << serial.Text() << run.BoardLog();
      EXPECT_TRUE(run.board.WaitFor("The Zez Erad - Node 1")) << Visible(run.board.Raw());
      serial.Send("n");
      ASSERT_TRUE(serial.WaitFor("<MORE>")) << serial.Text();
      serial.Send(" ");
      EXPECT_EQ(door->WaitForExit(), 0) << run.BoardLog();
      EXPECT_EQ(run.BoardLog(), "");
      continue;
    }
    EXPECT_EQ(door->WaitForExit(), 0) << run.BoardLog();
    const std::vector<std::string> said = {
        "ERROR: The drop file names COM1 (" + serial.Device() + "), but the door runs on a terminal the board made for it.",
        "The caller is most likely on that terminal: add FOSSIL to the node control file,",
        "or use the board's socket route (BBSTYPE DOOR32). If the caller really is on COM1 and this terminal is yours, "
        "add SYSOPTERMINAL."};
    std::string inLog;
    for (const std::string& line : said) inLog += line + "\r\n";
    EXPECT_EQ(run.BoardLog(), "");
    EXPECT_EQ(run.ErrorLog().rfind("ZEZERAD - Node 1 - ", 0), 0u) << run.ErrorLog();
    EXPECT_NE(run.ErrorLog().find(inLog), std::string::npos) << run.ErrorLog();
    run.board.HangUp();
    EXPECT_EQ(run.board.Raw(), "");
    EXPECT_EQ(serial.Text(), "");
    EXPECT_TRUE(ReadFile(run.kesh + "player.dat") == run.before);
  }
}

// DOOR32.SYS as a board writes it for a door on its standard input and
// output: comm type 0 ("local") and no handle (-1, or 0), or the board's own
// socket to the caller, which the door inherits while the board goes on
// reading it (WWIV's STDIO chains). The caller on the board's terminal gets
// the shop; the sysop's view (its status line) never reaches them, nothing
// goes down the board's socket, and the visit is saved when they hang up.
TEST(BoardTerminal, Door32LocalOnTheBoardsTerminalIsTheCallerOnStandardInputAndOutput) {
  if (!support::BuiltPrograms().Ready()) GTEST_FAIL() << support::BuiltPrograms().missing;
  int boards[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, boards), 0);  // inherited by the door
  const std::string boardsSocket = std::to_string(boards[1]);
  for (const std::string& handle : {std::string("-1"), std::string("0"), boardsSocket}) {
    SCOPED_TRACE(handle);
    BoardRun run;
    ASSERT_EQ(run.Make("--remote " + Quote(run.drop)), "");
    run.Write(run.kesh + "node1.dat", "BBSTYPE DOOR32\r\nBBSDROP " + run.drop + "\r\n");
    std::string door32;
    for (const char* line : {"0", handle.c_str(), "38400", "Synchronet 3.22", "1", "Brannoc Dale", "Brannoc", "30",
                             "60", "1", "1"})
      door32 += std::string(line) + "\r\n";
    run.Write(run.drop + "/DOOR32.SYS", door32);
    auto door = run.Start();
    std::string found;
    ASSERT_TRUE(Walk(run.board, kBoughtHampster, found)) << found << run.BoardLog();
    run.board.HangUp();
    EXPECT_EQ(door->WaitForExit(), 0) << run.BoardLog();
    EXPECT_TRUE(ReadFile(run.kesh + "player.dat") == WithHampster(run.before));
    EXPECT_EQ(Visible(run.board.Raw()).find("The Zez Erad - Node"), std::string::npos) << Visible(run.board.Raw());
    EXPECT_EQ(run.BoardLog(), "");
    EXPECT_FALSE(fs::exists(run.dir + "/ERROR.LOG")) << run.ErrorLog();
  }
  char byte = 0;
  EXPECT_EQ(::recv(boards[0], &byte, 1, MSG_DONTWAIT), -1) << "the door wrote on the board's socket";
  ::close(boards[0]);
  ::close(boards[1]);
}

// A local logon on the board's terminal runs for whoever sits there, but the
// sysop's keys are none of theirs: F10 and F7 do nothing, and Ctrl-C is a
// key like any other (here it leaves the shop as any key but B or S does),
// not the break that ends the program with 255.
TEST(BoardTerminal, LocalLogonOnTheBoardsTerminalHasNoSysopKeys) {
  if (!support::BuiltPrograms().Ready()) GTEST_FAIL() << support::BuiltPrograms().missing;
  BoardRun run;
  ASSERT_EQ(run.Make(""), "");
  auto door = run.Start();
  std::string found;
  ASSERT_TRUE(Walk(run.board, {{"", "Please enter your name below"}, {"\r", ""}}, found)) << found << run.BoardLog();
  ASSERT_TRUE(Walk(run.board, kToMenu, found)) << found;
  run.board.Type("b");
  ASSERT_TRUE(run.board.WaitFor("What do you wish to buy?")) << Visible(run.board.Raw());
  run.board.Type("\x1b[21~");  // F10
  run.board.Type("\x1b[18~");  // F7
  run.board.Type("\x1bOP");    // F1
  run.board.Type("a");
  ASSERT_TRUE(run.board.WaitFor("Buy the Angry Hampster?")) << Visible(run.board.Raw());
  run.board.Type("n");
  ASSERT_TRUE(run.board.WaitFor("What do you wish to do?")) << Visible(run.board.Raw());
  run.board.Type("\x03");
  EXPECT_EQ(door->WaitForExit(), 0) << run.BoardLog();
  const std::string shown = Visible(run.board.Raw());
  EXPECT_EQ(shown.find("terminated"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("F10=Eject"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("^C"), std::string::npos) << shown;
  EXPECT_TRUE(ReadFile(run.kesh + "player.dat") == run.before);
}

}  // namespace
}  // namespace faults

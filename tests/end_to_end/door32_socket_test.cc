// SPDX-License-Identifier: MIT
// A visit as a Linux board runs the door with DOOR32.SYS: the board accepts
// the caller's TCP connection, writes the socket's descriptor number into
// DOOR32.SYS and starts the door with the socket inherited. The caller here is
// a small telnet client of the test's own.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <thread>

#include "support/pty_pair.h"
#include "support/telnet_caller.h"
#include "visit_fixture.h"

namespace visit {
namespace {

using support::TelnetCaller;

constexpr int kIac = 255, kWill = 251, kDo = 253, kDont = 254, kSb = 250, kSe = 240;

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

class Door32Visit : public VisitTest {
 protected:
  void TearDown() override {
    if (door_ > 0) {
      ::kill(door_, SIGKILL);
      ::waitpid(door_, nullptr, 0);
    }
    VisitTest::TearDown();
  }

  // The board's part: listens on 127.0.0.1, connects the caller, accepts, and
  // returns the caller's end; the door's end is server_.
  int Connect() {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(listener, 1), 0);
    EXPECT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    int caller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(::connect(caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    server_ = ::accept(listener, nullptr, nullptr);  // inherited by the door
    EXPECT_GE(server_, 0);
    ::close(listener);
    return caller;
  }

  void WriteDoor32Sys(const std::string& extraControl = "", const std::string& commType = "2") {
    std::ofstream(kesh_ + "node1.dat", std::ios::binary)
        << "BBSTYPE DOOR32\r\nBBSDROP " << drop_ << "\r\nSTATUS ON\r\n" << extraControl;
    std::ofstream(drop_ + "/DOOR32.SYS", std::ios::binary)
        << commType << "\r\n" << server_ << "\r\n38400\r\nSample BBS 1.0\r\n1\r\nBrannoc Dale\r\nBrannoc\r\n"
        << "100\r\n60\r\n1\r\n1\r\n";
  }

  // Starts the door as the board does: in the scratch directory, the socket
  // inherited, no terminal of its own, stdout and stderr into the board's
  // log.
  // console: a terminal the board runs in the foreground of, which is then
  // the door's controlling terminal too (not its standard input or output).
  void StartDoor32(int console = -1) {
    door_ = ::fork();
    ASSERT_GE(door_, 0);
    if (door_ == 0) {
      ::setsid();
      if (console >= 0) {
        ::ioctl(console, TIOCSCTTY, 0);
        ::setenv("TERM", "xterm-256color", 1);
      }
      ::unsetenv("ZEZERAD_NO_TERMINAL");  // no terminal at all, as under a board
      if (::chdir(dir_.c_str()) != 0) ::_exit(120);
      int null = ::open("/dev/null", O_RDWR);
      int log = ::open((dir_ + "/door.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(null, 0);
      ::dup2(log, 1);
      ::dup2(log, 2);
      ::execl(binary_.c_str(), binary_.c_str(), "1", kesh_.c_str(), static_cast<char*>(nullptr));
      ::_exit(121);
    }
    ::close(server_);
  }

  // Starts the door as a board that runs on the console (its session's
  // leader, the console its standard input, output and error) starts its
  // socket doors: a plain fork, everything inherited.
  void StartDoor32FromABoardOn(int console) {
    door_ = ::fork();
    ASSERT_GE(door_, 0);
    if (door_ == 0) {
      ::setsid();
      ::ioctl(console, TIOCSCTTY, 0);
      for (int fd = 0; fd <= 2; ++fd) ::dup2(console, fd);
      ::setenv("TERM", "xterm-256color", 1);
      ::unsetenv("ZEZERAD_NO_TERMINAL");
      if (::chdir(dir_.c_str()) != 0) ::_exit(120);
      const pid_t door = ::fork();
      if (door == 0) {
        ::execl(binary_.c_str(), binary_.c_str(), "1", kesh_.c_str(), static_cast<char*>(nullptr));
        ::_exit(121);
      }
      int status = 0;
      ::waitpid(door, &status, 0);
      ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 122);
    }
    ::close(server_);
  }

  // The door's exit code once it has ended, or -1.
  int WaitForDoor(int seconds = 30) {
    int status = 0;
    bool ended = Poll([&] { return ::waitpid(door_, &status, WNOHANG) == door_; }, seconds);
    if (!ended) return -1;
    door_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
  }

  std::string DoorOutput() const { return ReadFile(dir_ + "/door.out"); }

  // From the door's start to its menu again after buying the Angry Hampster;
  // more: the key for the pause after the welcome.
  void BuyTheHampster(TelnetCaller& caller, const std::string& more) const {
    ASSERT_TRUE(caller.WaitFor("Shall you enter?")) << caller.Text() << DoorOutput();
    support::EnterAndBuyHampster(caller, more);
  }

  int server_ = -1;
  pid_t door_ = -1;
};

TEST_F(Door32Visit, TelnetCallerBuysAnAnimalAndHangsUp) {
  MakeKesh("--remote " + Quote(drop_));
  TelnetCaller caller(Connect());
  WriteDoor32Sys();
  StartDoor32();

  // The client's telnet agrees to the door's offers and offers a window size.
  caller.Send(B({kIac, kDo, 1, kIac, kDo, 3, kIac, kDo, 0, kIac, kWill, 0, kIac, kWill, 3, kIac, kWill, 31}));
  BuyTheHampster(caller, B({13, 0}));  // Enter at the pause, as telnet sends it

  // The door offered its options once and refused only the window size.
  const std::vector<std::string> expected = {
      B({kIac, kWill, 1}), B({kIac, kWill, 3}), B({kIac, kWill, 0}),
      B({kIac, kDo, 0}),   B({kIac, kDo, 3}),   B({kIac, kDont, 31}),
  };
  EXPECT_EQ(caller.Commands(), expected);
  EXPECT_EQ(caller.Text().find('\xFF'), std::string::npos);

  caller.HangUp();
  EXPECT_EQ(WaitForDoor(), 0) << DoorOutput();
  ExpectSavedAndUnlocked(AfterHampster());
}

// A board that writes "local" on line 1 and hands over the caller's socket
// on line 2, as one does on Linux for every caller: the socket is the
// caller's telnet line, and the visit says nothing about it anywhere.
TEST_F(Door32Visit, LocalCommTypeWithTheCallersSocketIsItsTelnetLine) {
  MakeKesh("--remote " + Quote(drop_));
  TelnetCaller caller(Connect());
  WriteDoor32Sys("", "0");
  StartDoor32();
  BuyTheHampster(caller, " ");
  EXPECT_EQ(caller.Commands().front(), B({kIac, kWill, 1})) << "no telnet on the socket";
  caller.HangUp();
  EXPECT_EQ(WaitForDoor(), 0) << DoorOutput();
  ExpectSavedAndUnlocked(AfterHampster());
  EXPECT_EQ(DoorOutput(), "");
  EXPECT_FALSE(fs::exists(dir_ + "/ERROR.LOG")) << ReadFile(dir_ + "/ERROR.LOG");
}

// A board running in the foreground of its console (the sysop's terminal)
// starts the socket door with that console as the door's controlling
// terminal, its standard input and output at /dev/null: the console is the
// board's, and not a byte of the sysop's view is drawn on it, nor a key read.
TEST_F(Door32Visit, TheBoardsOwnConsoleIsLeftAlone) {
  MakeKesh("--remote " + Quote(drop_));
  support::PtyPair console({.raw = true, .rows = 25, .columns = 80, .nonBlockingMaster = true});  // no echo
  ASSERT_TRUE(console.Open());
  TelnetCaller caller(Connect());
  WriteDoor32Sys();
  StartDoor32(console.slave);
  ASSERT_TRUE(caller.WaitFor("Shall you enter?")) << caller.Text() << DoorOutput();
  ASSERT_TRUE(console.Write("\x1b[21~"));  // F10 on the board's console: not the door's
  caller.Send("n");
  ASSERT_TRUE(caller.WaitFor("<MORE>")) << caller.Text();
  caller.Send(" ");
  EXPECT_EQ(WaitForDoor(), 0) << DoorOutput();
  EXPECT_EQ(caller.Text().find("terminated"), std::string::npos) << caller.Text();
  char buf[4096];
  const ssize_t n = ::read(console.master, buf, sizeof buf);
  EXPECT_LE(n, 0) << std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
  EXPECT_EQ(DoorOutput(), "");
}

// A board that runs on a terminal of its own (wwivd started in a window, or
// at a shell without job control) starts its socket doors with everything
// inherited, and writes comm type 0 with the caller's socket: the socket is
// the caller's line, and the board's terminal gets nothing of the door.
TEST_F(Door32Visit, LocalCommTypeFromABoardOnItsOwnTerminalIsTheSocket) {
  MakeKesh("--remote " + Quote(drop_));
  support::PtyPair console({.raw = true, .rows = 25, .columns = 80, .nonBlockingMaster = true});
  ASSERT_TRUE(console.Open());
  TelnetCaller caller(Connect());
  WriteDoor32Sys("", "0");
  StartDoor32FromABoardOn(console.slave);
  ASSERT_TRUE(caller.WaitFor("Shall you enter?")) << caller.Text();
  caller.Send("n");
  ASSERT_TRUE(caller.WaitFor("<MORE>")) << caller.Text();
  caller.Send(" ");
  EXPECT_EQ(WaitForDoor(), 0);
  char buf[4096];
  const ssize_t n = ::read(console.master, buf, sizeof buf);
  EXPECT_LE(n, 0) << std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
  EXPECT_FALSE(fs::exists(dir_ + "/ERROR.LOG")) << ReadFile(dir_ + "/ERROR.LOG");
}

// Bytes that hold no key are read as fast as the caller sends them: a key
// behind a flood of telnet commands, a long subnegotiation, undecodable
// UTF-8 and NULs is acted on. (At a few kilobytes a second the flood alone
// would take far longer than the wait below.)
TEST_F(Door32Visit, KeyComesThroughAFloodThatHoldsNoKeys) {
  MakeKesh("--remote " + Quote(drop_));
  const int fd = Connect();
  TelnetCaller caller(fd);
  WriteDoor32Sys("UTF8\r\n");
  StartDoor32();
  ASSERT_TRUE(caller.WaitFor("Shall you enter?")) << caller.Text() << DoorOutput();
  caller.Send("y");
  ASSERT_TRUE(caller.WaitFor("<MORE>")) << caller.Text();
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitFor("What do you wish to do?")) << caller.Text();

  std::string flood;
  for (int i = 0; i < 128 * 1024; ++i) flood += B({kIac, 241});  // NOP
  flood += B({kIac, kSb, 24});
  flood += std::string(256 * 1024, 'x');  // a subnegotiation no one asked for
  flood += B({kIac, kSe});
  // Undecodable UTF-8: an overlong NUL, a surrogate, a character with no PC
  // form, lone continuation bytes and a byte that never begins one.
  for (int i = 0; i < 64 * 1024; ++i) flood += "\xC0\x80\xED\xA0\x80\xE4\xB8\x80\x80\xBF\xFE";
  flood += std::string(64 * 1024, '\0');  // NULs, which are no keys
  flood += "b";
  // The caller sends from a thread of its own, so that a door that stops
  // reading leaves the test failing instead of hanging.
  std::thread sender([fd, &flood] {
    for (std::size_t at = 0; at < flood.size();) {
      const ssize_t n = ::send(fd, flood.data() + at, flood.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  });
  const bool answered = caller.WaitFor("What do you wish to buy?", 60);
  if (!answered) ::shutdown(fd, SHUT_RDWR);
  sender.join();
  ASSERT_TRUE(answered) << DoorOutput();

  caller.HangUp();
  EXPECT_EQ(WaitForDoor(), 0) << DoorOutput();
}

}  // namespace
}  // namespace visit

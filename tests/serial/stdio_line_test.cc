// SPDX-License-Identifier: MIT
// The standard input and output line, run in a child process whose fds 0 and
// 1 are the far end of a pseudo-terminal or of pipes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <csignal>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <string>

#include "doorkit/platform/clock.h"
#include "doorkit/platform/signals.h"
#include "doorkit/serial/test_hooks.h"
#include "doorkit/serial/transport.h"
#include "pty_pair.h"

using namespace doorkit;

namespace {

// Runs body in a child with in and out as fds 0 and 1; body returns the exit
// code (0 when every check in it held).
int RunChild(int in, int out, const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// The door's side: echoes each key in upper case until "q".
int EchoUntilQ() {
  for (int tries = 0; tries < 10000; ++tries) {
    if (!SerialCarrier()) return 20;
    if (!SerialByteReady()) {
      ::poll(nullptr, 0, 1);
      continue;
    }
    const std::uint8_t key = SerialReadByte();
    SerialSendByte(static_cast<std::uint8_t>(std::toupper(key)));
    if (key == 'q') return 0;
  }
  return 21;
}

TEST(StdioLine, TerminalIsRawForTheSessionAndRestoredAfter) {
  PtyPair pty;
  ASSERT_FALSE(pty.name.empty());
  // A cooked line without echo: the keys below wait in its line buffer and
  // reach the door only once the line is raw.
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
  before.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  ASSERT_EQ(::tcsetattr(pty.slave, TCSANOW, &before), 0);
  ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
  ASSERT_TRUE(before.c_lflag & ICANON);
  const int flagsBefore = ::fcntl(pty.slave, F_GETFL);
  ASSERT_TRUE(pty.Write("abq"));

  const std::string name = pty.name;
  int code = RunChild(pty.slave, pty.slave, [&] {
    ResetSerialForTests();
    const std::string id = SerialUseFossil();
    if (id.find("tty " + name) == std::string::npos) return 10;
    if (!SerialOpen(1)) return 11;
    SerialSetSpeed(19200);
    termios t{};
    ::tcgetattr(0, &t);
    if (t.c_lflag & (ICANON | ECHO)) return 12;
    if (cfgetospeed(&t) != B19200) return 13;
    if (int r = EchoUntilQ()) return r;
    SerialSendBytes("\r\n");
    SerialDrain();
    SerialClose(1);
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadSent(pty.master, 5), "ABQ\r\n");  // no LF to CR LF on the way out
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
  EXPECT_TRUE(SameTermios(before, after));
  EXPECT_EQ(::fcntl(pty.slave, F_GETFL), flagsBefore);
}

TEST(StdioLine, ExternalSetupIsLeftExactlyAsFound) {
  PtyPair pty;
  ASSERT_FALSE(pty.name.empty());
  // The BBS's own setup: raw at 2400 bps, blocking.
  termios setup{};
  ASSERT_EQ(::tcgetattr(pty.slave, &setup), 0);
  ::cfmakeraw(&setup);
  ::cfsetspeed(&setup, B2400);
  ASSERT_EQ(::tcsetattr(pty.slave, TCSANOW, &setup), 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
  const int flagsBefore = ::fcntl(pty.slave, F_GETFL);
  ASSERT_TRUE(pty.Write("xq"));

  int code = RunChild(pty.slave, pty.slave, [&] {
    ResetSerialForTests();
    SerialSetExternalFossil(true);
    SerialUseFossil();
    if (!SerialOpen(1)) return 11;
    SerialSetSpeed(38400);
    termios t{};
    ::tcgetattr(0, &t);
    if (!SameTermios(t, before)) return 12;
    if (::fcntl(0, F_GETFL) != flagsBefore) return 13;
    if (int r = EchoUntilQ()) return r;
    SerialDrain();
    // The door does not close an external line; the exit leaves it as it is.
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadSent(pty.master, 2), "XQ");
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
  EXPECT_TRUE(SameTermios(before, after));
  EXPECT_EQ(::fcntl(pty.slave, F_GETFL), flagsBefore);
}

TEST(StdioLine, PipesAreNamedAndEndOfInputIsALostCarrier) {
  int toDoor[2], fromDoor[2];
  ASSERT_EQ(::pipe(toDoor), 0);
  ASSERT_EQ(::pipe(fromDoor), 0);
  ASSERT_EQ(::write(toDoor[1], "hi", 2), 2);
  ::close(toDoor[1]);

  int code = RunChild(toDoor[0], fromDoor[1], [&] {
    ::close(fromDoor[0]);
    ResetSerialForTests();
    const std::string id = SerialUseFossil();
    if (id.find("pipe") == std::string::npos) return 10;
    if (!SerialOpen(1)) return 11;
    std::string keys;
    for (int tries = 0; tries < 1000 && SerialCarrier(); ++tries)
      if (SerialByteReady()) keys.push_back(static_cast<char>(SerialReadByte()));
    if (keys != "hi") return 12;  // what came before the end is read first
    if (SerialCarrier()) return 13;
    SerialSendBytes("bye");
    SerialClose(1);
    return 0;
  });
  ::close(toDoor[0]);
  ::close(fromDoor[1]);
  EXPECT_EQ(code, 0);
  char buf[16] = {};
  EXPECT_EQ(::read(fromDoor[0], buf, sizeof buf), 0);  // nothing sent once the line had gone
  ::close(fromDoor[0]);
}

// A wait that finds the input offering bytes stands as a carrier check
// only where the input tells for the output too: on two pipes, an output
// whose reader is gone is a lost carrier however the input looks.
TEST(StdioLine, InputOfferingBytesSpeaksForTheOutputOnlyOnOneFile) {
  int toDoor[2], fromDoor[2];
  ASSERT_EQ(::pipe(toDoor), 0);
  ASSERT_EQ(::pipe(fromDoor), 0);
  ASSERT_EQ(::write(toDoor[1], "k", 1), 1);
  ::close(fromDoor[0]);
  auto lookAfterAWait = [] {
    ResetSerialForTests();
    SerialUseFossil();
    if (!SerialOpen(1)) return 11;
    const int fd = SerialPollFd();
    bool offering = false;
    if (!WaitForInput(&fd, 1, 1000, &offering) || !offering) return 12;
    SerialPollFdOffered();
    return SerialCarrier() ? 1 : 0;
  };
  EXPECT_EQ(RunChild(toDoor[0], fromDoor[1], lookAfterAWait), 0);
  ::close(fromDoor[1]);

  PtyPair pty;
  ASSERT_FALSE(pty.name.empty());
  ASSERT_EQ(::write(pty.master, "k", 1), 1);
  EXPECT_EQ(RunChild(pty.slave, pty.slave, lookAfterAWait), 1);
  ::close(toDoor[0]);
  ::close(toDoor[1]);
}

// The drain at the end waits until the line has passed on what the door
// wrote last: until a pipe's or a socket's reader has read it, for half a
// second after the last bytes on a pseudo-terminal (what its far end has
// read cannot be seen from the door's side), at once after a hang-up.
TEST(StdioLine, TheDrainLastsUntilTheLineHasPassedItOn) {
  enum class Kind { Pipe, Socket, Pty };
  struct Case {
    const char* name;
    Kind kind;
    int actAfterMs;  // the far end reads then, or hangs up
    bool hangUp;
    int fromMs, toMs;  // how long the drain may take
  };
  const Case cases[] = {
      {"a pipe read after 200 ms", Kind::Pipe, 200, false, 150, 1500},
      {"a socket read after 200 ms", Kind::Socket, 200, false, 150, 1500},
      {"a pseudo-terminal read at once", Kind::Pty, 0, false, 450, 1500},
      {"a pseudo-terminal hung up after 100 ms", Kind::Pty, 100, true, 50, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int in = -1, out = -1, farEnd = -1, keep = -1;
    PtyPair pty;
    if (c.kind == Kind::Pipe) {
      int toDoor[2], fromDoor[2];
      ASSERT_EQ(::pipe(toDoor), 0);
      ASSERT_EQ(::pipe(fromDoor), 0);
      in = toDoor[0];
      keep = toDoor[1];
      out = fromDoor[1];
      farEnd = fromDoor[0];
    } else if (c.kind == Kind::Socket) {
      int pair[2];
      ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
      in = out = pair[0];
      farEnd = pair[1];
    } else {
      ASSERT_FALSE(pty.name.empty());
      in = out = pty.slave;
      farEnd = pty.master;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(farEnd);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ResetSerialForTests();
      SerialUseFossil();
      if (!SerialOpen(1)) ::_exit(255);
      SerialSendBytes("bye");
      const std::int64_t start = MonotonicMs();
      SerialDrain();
      ::_exit(static_cast<int>(std::min<std::int64_t>((MonotonicMs() - start) / 10, 250)));
    }
    if (in != out) ::close(in);
    ::close(out);
    if (c.kind == Kind::Pty) pty.slave = -1;
    ::usleep(static_cast<useconds_t>(c.actAfterMs) * 1000);
    if (c.hangUp) {
      pty.CloseMaster();
    } else {
      EXPECT_EQ(ReadBytes(farEnd, 3), "bye");
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    const int tookMs = WEXITSTATUS(status) * 10;
    EXPECT_GE(tookMs, c.fromMs);
    EXPECT_LE(tookMs, c.toMs);
    if (c.kind != Kind::Pty) ::close(farEnd);
    if (keep >= 0) ::close(keep);
  }
}

TEST(StdioLine, HangUpSignalIsALostCarrier) {
  PtyPair pty;
  ASSERT_FALSE(pty.name.empty());
  int code = RunChild(pty.slave, pty.slave, [&] {
    ResetSerialForTests();
    InstallSignalHandlers();
    SerialUseFossil();
    if (!SerialOpen(1)) return 11;
    if (!SerialCarrier()) return 12;
    ::raise(SIGHUP);
    if (SerialCarrier()) return 13;
    SerialClose(1);
    return 0;
  });
  EXPECT_EQ(code, 0);
}

}  // namespace

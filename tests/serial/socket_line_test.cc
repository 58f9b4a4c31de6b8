// SPDX-License-Identifier: MIT
// An inherited socket as the caller's line (DOOR32.SYS comm type 2) and an
// inherited serial descriptor (comm type 1).
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>

#include "doorkit/serial/test_hooks.h"
#include "doorkit/serial/transport.h"
#include "pty_pair.h"

using namespace doorkit;

namespace {

// Runs the serial transport on descriptors it is given ready opened: one end of a socket pair,
// where the line speaks Telnet, and a pseudo-terminal, where it is a raw serial line. The fixture
// gives the transport sv[0] and plays the client on sv[1], but leaves SerialOpen to the test, so
// options such as UTF-8 can be set first. Send writes raw client bytes that Receive reads back
// decoded, and Client collects what the transport sent.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

class SocketLine : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSerialForTests();
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    // Status flags belong to the open file description, which duplicates share, so O_NONBLOCK set
    // through a copy would show here and reach the BBS too.
    flagsBefore = ::fcntl(sv[0], F_GETFL);
    SerialUseSocket(sv[0]);
  }
  void TearDown() override {
    ResetSerialForTests();
    ::close(sv[0]);
    if (sv[1] >= 0) ::close(sv[1]);
  }
  void Send(const std::string& s) const {
    ASSERT_EQ(::write(sv[1], s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  static std::string Receive(std::size_t count) { return SerialReceive(count); }
  // What reached the client so far.
  std::string Client() const {
    RunBeforeWaitHooks();  // the door waits while the client reads
    std::string got;
    char buf[4096];
    for (;;) {
      // Without MSG_DONTWAIT an empty socket would block the test; with it, an empty result means
      // nothing was sent.
      ssize_t n = ::recv(sv[1], buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }

  int sv[2] = {-1, -1};
  int flagsBefore = 0;
};

// Five three-byte commands: WILL (251) for options 1, 3 and 0, then DO (253) for options 0 and 3.
const std::string kOffers = B({255, 251, 1, 255, 251, 3, 255, 251, 0, 255, 253, 0, 255, 253, 3});

TEST_F(SocketLine, OffersOptionsOnceAndSpeaksTelnet) {
  ASSERT_TRUE(SerialOpen(1));
  EXPECT_EQ(Client(), kOffers);
  EXPECT_EQ(::fcntl(sv[0], F_GETFL), flagsBefore);  // the BBS's descriptor keeps its flags

  // The client agrees, asks for a terminal type exchange, then types.
  Send(B({255, 253, 1, 255, 253, 3, 255, 253, 0, 255, 251, 0, 255, 251, 3}));
  // DO 24 gives only a reply, 255 255 gives one 255, 13 0 and 13 10 give one 13 each, and the 250
  // to 240 block gives nothing. That leaves b, 255, 13, y, 13, n.
  Send(B({255, 253, 24, 'b', 255, 255, 13, 0, 'y', 13, 10, 255, 250, 31, 0, 80, 0, 24, 255,
          240, 'n'}));
  EXPECT_EQ(Receive(5), B({'b', 255, 13, 'y', 13}) );
  EXPECT_EQ(Receive(1), "n");
  EXPECT_EQ(Client(), B({255, 252, 24}));  // only the refusal goes back

  SerialSendBytes(B({'a', 255, 'z'}));
  EXPECT_EQ(Client(), B({'a', 255, 255, 'z'}));

  SerialDrain();
  SerialClose(1);
  EXPECT_NE(::fcntl(sv[0], F_GETFD), -1);  // left open for the BBS
}

TEST_F(SocketLine, Utf8CallerGetsUnicodeAndTypesBackPcCharacters) {
  SerialSetUtf8(true);
  ASSERT_TRUE(SerialOpen(1));
  EXPECT_EQ(Client(), kOffers);
  SerialSendBytes("\x1B[1;33m\xC9\xCD\xBB \xAF");
  EXPECT_EQ(Client(), "\x1B[1;33m\u2554\u2550\u2557 \u00BB");
  // E2 is the first byte of the three-byte E2 94 80 (U+2500), so the decoder must hold it until
  // the next Send brings the rest.
  Send("\u00E9\xE2");
  // The literal is split because "a" is a hex digit and would otherwise join the \x80 escape.
  Send("\x94\x80" "a");
  EXPECT_EQ(Receive(3), "\x82\xC4" "a");
}

TEST_F(SocketLine, PeerClosingIsALostCarrier) {
  ASSERT_TRUE(SerialOpen(1));
  EXPECT_TRUE(SerialCarrier());
  Send("k");
  ::close(sv[1]);
  // Keeps TearDown from closing the same number twice.
  sv[1] = -1;
  EXPECT_EQ(Receive(1), "k");  // what came before the close is read first
  EXPECT_FALSE(SerialByteReady());
  EXPECT_FALSE(SerialCarrier());
  SerialSendBytes(std::string(1 << 20, 'x'));  // returns: no one to wait for
}

TEST_F(SocketLine, OpenFailsWhenTheDescriptorIsNoSocket) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  SerialUseSocket(p[0]);
  EXPECT_FALSE(SerialOpen(1));
  SerialUseSocket(-1);
  EXPECT_FALSE(SerialOpen(1));
  SerialUseSocket(999);
  EXPECT_FALSE(SerialOpen(1));
  ::close(p[0]);
  ::close(p[1]);
}

TEST(HandleLine, InheritedSerialDescriptorIsRawAndLeftAsFound) {
  ResetSerialForTests();
  PtyPair pty;
  ASSERT_FALSE(pty.name.empty());
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
  const int flagsBefore = ::fcntl(pty.slave, F_GETFL);
  SerialUseHandle(pty.slave);
  ASSERT_TRUE(SerialOpen(1));
  SerialSetSpeed(57600);
  termios during{};
  ASSERT_EQ(::tcgetattr(pty.slave, &during), 0);
  EXPECT_FALSE(during.c_lflag & ICANON);
  EXPECT_EQ(cfgetospeed(&during), static_cast<speed_t>(B57600));
  SerialSendBytes("ok\n");
  // Three bytes, not four: output processing that turns LF into CR LF must be off.
  EXPECT_EQ(ReadSent(pty.master, 3), "ok\n");
  SerialDrain();
  SerialClose(1);
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
  EXPECT_TRUE(SameTermios(before, after));
  EXPECT_EQ(::fcntl(pty.slave, F_GETFL), flagsBefore);
  EXPECT_NE(::fcntl(pty.slave, F_GETFD), -1);

  SerialUseHandle(-1);
  EXPECT_FALSE(SerialOpen(1));
  ResetSerialForTests();
}

}  // namespace

// SPDX-License-Identifier: MIT
// Where the multiport (DigiBoard) driver differs from the internal one on a
// tty: it leaves the rate the board set, and it drops bytes received with a
// framing or parity fault instead of handing them on.
#include <gtest/gtest.h>

#include <termios.h>

#include "doorkit/serial/test_hooks.h"
#include "doorkit/serial/transport.h"
#include "pty_pair.h"

using namespace doorkit;

namespace {

// Opens COM1 mapped to a fresh pseudo-terminal at 9600 bps under the driver
// that select() picks, asks for 38400 and gives the rate the device then has.
template <typename Select>
speed_t RateAfterAskingFor38400(Select select) {
  ResetSerialForTests();
  PtyPair pty;
  EXPECT_FALSE(pty.name.empty());
  termios t{};
  EXPECT_EQ(::tcgetattr(pty.slave, &t), 0);
  ::cfsetispeed(&t, B9600);
  ::cfsetospeed(&t, B9600);
  EXPECT_EQ(::tcsetattr(pty.slave, TCSANOW, &t), 0);

  select();
  SerialSetPortDevice(1, pty.name);
  EXPECT_TRUE(SerialOpen(1));
  SerialSetSpeed(38400);
  termios during{};
  EXPECT_EQ(::tcgetattr(pty.slave, &during), 0);
  EXPECT_EQ(during.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  SerialClose(1);
  ResetSerialForTests();
  return cfgetospeed(&during);
}

TEST(SerialSpeed, InternalDriverSetsTheRateDigiKeepsTheBoards) {
  EXPECT_EQ(RateAfterAskingFor38400([] { SerialUseInternal(); }), static_cast<speed_t>(B38400));
  EXPECT_EQ(RateAfterAskingFor38400([] { (void)SerialUseDigi(); }), static_cast<speed_t>(B9600));
}

// The input flags a port has while open under the driver that select() picks.
template <typename Select>
tcflag_t InputFlagsWhileOpen(Select select) {
  ResetSerialForTests();
  PtyPair pty;
  EXPECT_FALSE(pty.name.empty());
  select();
  SerialSetPortDevice(1, pty.name);
  EXPECT_TRUE(SerialOpen(1));
  termios during{};
  EXPECT_EQ(::tcgetattr(pty.slave, &during), 0);
  SerialClose(1);
  termios after{};
  EXPECT_EQ(::tcgetattr(pty.slave, &after), 0);
  EXPECT_FALSE(after.c_iflag & IGNPAR);  // put back as found
  ResetSerialForTests();
  return during.c_iflag;
}

TEST(SerialFaultyBytes, DigiDropsThemTheInternalDriverHandsThemOn) {
  EXPECT_FALSE(InputFlagsWhileOpen([] { SerialUseInternal(); }) & IGNPAR);
  EXPECT_TRUE(InputFlagsWhileOpen([] { (void)SerialUseDigi(); }) & IGNPAR);
}

}  // namespace

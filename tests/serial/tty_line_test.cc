// SPDX-License-Identifier: MIT
// The internal driver on a real pseudo-terminal mapped as COM1.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "doorkit/serial/test_hooks.h"
#include "doorkit/serial/transport.h"
#include "doorkit/serial/tty_rate.h"
#include "pty_pair.h"

using namespace doorkit;

namespace {

class TtyLine : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSerialForTests();
    ASSERT_FALSE(pty.name.empty());
    SerialUseInternal();
    SerialSetPortDevice(1, pty.name);
  }
  void TearDown() override { ResetSerialForTests(); }

  // What the door reads within a bounded number of tries.
  static std::string Receive(std::size_t count) { return SerialReceive(count); }

  PtyPair pty;
};

TEST_F(TtyLine, RawLineCarriesBytesBothWaysAndIsRestoredAtClose) {
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
  ASSERT_TRUE(before.c_lflag & ICANON);

  ASSERT_TRUE(SerialOpen(1));
  EXPECT_TRUE(SerialOpenResult());
  SerialSetSpeed(38400);
  termios during{};
  ASSERT_EQ(::tcgetattr(pty.slave, &during), 0);
  EXPECT_EQ(cfgetospeed(&during), static_cast<speed_t>(B38400));
  EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(during.c_oflag & OPOST);
  EXPECT_FALSE(during.c_iflag & (ICRNL | IXON));
  EXPECT_EQ(during.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_TRUE(during.c_cflag & CREAD);
  EXPECT_EQ(SerialPollFd() >= 0, true);

  // Every byte value goes out as it stands (no LF to CR LF, no 8th bit lost).
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  SerialSendBytes("\x1B[1;33mHi\r\n");
  SerialSendByte(0xFF);
  SerialSendBytes(all);
  EXPECT_EQ(ReadSent(pty.master, 12 + 256), "\x1B[1;33mHi\r\n\xFF" + all);

  // Keys from the far end arrive untranslated: CR stays CR, Ctrl-C is a byte.
  ASSERT_TRUE(pty.Write(std::string("y\r\x03\x7F\0z", 6)));
  EXPECT_EQ(Receive(6), std::string("y\r\x03\x7F\0z", 6));
  EXPECT_FALSE(SerialByteReady());
  EXPECT_TRUE(SerialCarrier());  // no modem lines: present while connected

  SerialDrain();
  SerialClose(1);
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
  EXPECT_TRUE(SameTermios(before, after));
  EXPECT_EQ(SerialPollFd(), -1);
}

// A standard rate is set as such; any other rate the device takes (a pseudo-
// terminal takes every one) is set exactly, as a modem that follows the
// connect speed needs it.
TEST_F(TtyLine, SpeedIsTheRateAskedFor) {
  struct Case {
    std::int32_t asked;
    speed_t code;  // the standard rate's code; 0 for a rate outside the table
  };
  const Case cases[] = {{38400, B38400}, {14400, 0}, {28800, 0}, {7200, 0}, {2000, 0}, {75, B75}, {115200, B115200}};
  ASSERT_TRUE(SerialOpen(1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    SerialSetSpeed(c.asked);
    EXPECT_EQ(TtyOutputRate(pty.slave), c.asked);
    termios t{};
    ASSERT_EQ(::tcgetattr(pty.slave, &t), 0);
    if (c.code != 0) {
      EXPECT_EQ(cfgetospeed(&t), c.code);
    }
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  }
  // No speed (a caller at 0 bps) leaves the rate alone.
  SerialSetSpeed(0);
  EXPECT_EQ(TtyOutputRate(pty.slave), 115200);
}

TEST_F(TtyLine, OpenFailsForBadPortsAndDevices) {
  EXPECT_FALSE(SerialOpen(0));
  EXPECT_FALSE(SerialOpen(5));  // no default device beyond COM4
  EXPECT_FALSE(SerialOpen(65));
  SerialSetPortDevice(2, "/nonexistent/ttyX");
  EXPECT_FALSE(SerialOpen(2));
  EXPECT_FALSE(SerialOpenResult());
  SerialSetPortDevice(3, "/dev/null");  // opens, but is no serial line
  EXPECT_FALSE(SerialOpen(3));
  // Closing a port that never opened changes nothing.
  SerialClose(4);
  EXPECT_FALSE(SerialCarrier());
  EXPECT_FALSE(SerialByteReady());

  ASSERT_TRUE(SerialOpen(1));
  EXPECT_FALSE(SerialOpen(1));  // already open
  EXPECT_FALSE(SerialOpenResult());
}

TEST_F(TtyLine, OpeningAnotherPortClosesTheFirst) {
  PtyPair second;
  ASSERT_FALSE(second.name.empty());
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
  SerialSetPortDevice(2, second.name);
  ASSERT_TRUE(SerialOpen(1));
  ASSERT_TRUE(SerialOpen(2));
  termios first{};
  ASSERT_EQ(::tcgetattr(pty.slave, &first), 0);
  EXPECT_TRUE(SameTermios(before, first));  // COM1 was put back when COM2 opened
  SerialSendBytes("two");
  EXPECT_EQ(ReadSent(second.master, 3), "two");
  SerialClose(2);
}

TEST_F(TtyLine, DefaultDevicesAndMapping) {
  EXPECT_EQ(SerialPortDevice(1), pty.name);
  EXPECT_EQ(SerialPortDevice(2), "/dev/ttyS1");
  SerialSetPortDevice(1, "");
  EXPECT_EQ(SerialPortDevice(1), "/dev/ttyS0");
  EXPECT_EQ(SerialPortDevice(5), "");
  SerialSetPortDevice(12, "/dev/ttyUSB3");
  EXPECT_EQ(SerialPortDevice(12), "/dev/ttyUSB3");
  SerialUseDigi();
  EXPECT_EQ(SerialPortDevice(4), "/dev/ttyD3");
  EXPECT_EQ(SerialPortDevice(5), "/dev/ttyD4");
  EXPECT_EQ(SerialPortDevice(64), "/dev/ttyD63");
  EXPECT_EQ(SerialPortDevice(65), "");
}

// Ports above COM4 open on the device mapped to them, under either driver.
TEST_F(TtyLine, PortsAboveFourOpenTheirDevice) {
  for (bool digi : {false, true}) {
    SCOPED_TRACE(digi ? "DigiBoard" : "internal");
    ResetSerialForTests();
    if (digi) {
      (void)SerialUseDigi();
    } else {
      SerialUseInternal();
    }
    SerialSetPortDevice(5, pty.name);
    ASSERT_TRUE(SerialOpen(5));
    SerialSendBytes("five");
    EXPECT_EQ(ReadSent(pty.master, 4), "five");
    SerialClose(5);
  }
}

TEST_F(TtyLine, DigiIdentificationHasTheVersionForm) {
  const std::string id = SerialUseDigi();
  EXPECT_NE(id.find(" Version["), std::string::npos) << id;
  EXPECT_NE(id.find("] : "), std::string::npos) << id;
}

TEST_F(TtyLine, HangUpOfTheFarEndIsALostCarrier) {
  ASSERT_TRUE(SerialOpen(1));
  ASSERT_TRUE(SerialCarrier());
  pty.CloseMaster();
  EXPECT_FALSE(SerialByteReady());
  EXPECT_FALSE(SerialCarrier());
  // Sending to a vanished line returns at once and changes nothing.
  SerialSendBytes(std::string(100000, 'x'));
  EXPECT_FALSE(SerialCarrier());
  SerialDrain();
  SerialClose(1);
}

TEST_F(TtyLine, CarrierLossFoundBySendingAlone) {
  ASSERT_TRUE(SerialOpen(1));
  pty.CloseMaster();
  SerialSendBytes("are you there?");
  EXPECT_FALSE(SerialCarrier());
}

TEST_F(TtyLine, SenderWaitingOnAFullLineReturnsWhenTheFarEndVanishes) {
  ASSERT_TRUE(SerialOpen(1));
  std::atomic<bool> done{false};
  std::thread sender([&] {
    // Far more than the kernel and the ring hold; nobody reads.
    SerialSendBytes(std::string(4 << 20, 'z'));
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(done.load());  // still waiting for room
  pty.CloseMaster();
  sender.join();
  EXPECT_FALSE(SerialCarrier());
}

// Output far longer than the line holds, read as fast as it comes: it
// arrives whole and in order, and the writes wait only while the line is
// full (each goes on the moment the reader has taken some: the whole takes
// a blink, not a second for each time the line filled up).
TEST_F(TtyLine, LongOutputArrivesWholeAndInOrderThroughTheRing) {
  ASSERT_TRUE(SerialOpen(1));
  std::string sent;
  for (int i = 0; i < 1000000; ++i) sent.push_back(static_cast<char>('a' + (i * 7) % 26));
  std::string got;
  std::thread reader([&] { got = ReadBytes(pty.master, sent.size()); });
  // Pieces of uneven size, as the door writes them.
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t at = 0; at < sent.size();) {
    const std::size_t n = std::min<std::size_t>(1 + at % 3001, sent.size() - at);
    SerialSendBytes(std::string_view(sent).substr(at, n));
    at += n;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  SerialDrain();
  EXPECT_FALSE(SerialOutputPending());
  reader.join();
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent);
  SerialClose(1);
}

}  // namespace

// SPDX-License-Identifier: MIT
// The line tests' pseudo-terminal pair (support/pty_pair.h), what the door's
// end of the line reads, and comparing terminal modes.
#pragma once

#include <termios.h>

#include <chrono>
#include <string>
#include <thread>

#include "doorkit/platform/before_wait.h"
#include "doorkit/serial/transport.h"
#include "support/pty_pair.h"

using support::PtyPair;
using support::ReadBytes;

// What the transport sent, read as the door goes on to wait (which hands on
// what it holds back) while the other side reads. The door's thread only.
inline std::string ReadSent(int fd, std::size_t count) {
  doorkit::RunBeforeWaitHooks();
  return ReadBytes(fd, count);
}

// What the door's end of the line reads, within a bounded number of tries.
inline std::string SerialReceive(std::size_t count) {
  std::string got;
  for (int tries = 0; tries < 5000 && got.size() < count; ++tries) {
    if (doorkit::SerialByteReady())
      got.push_back(static_cast<char>(doorkit::SerialReadByte()));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return got;
}

inline bool SameTermios(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

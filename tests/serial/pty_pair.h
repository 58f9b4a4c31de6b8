// A pseudo-terminal pair for the line tests, and reading either end with a
// bound so that a fault fails the test instead of hanging it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "serial/transport.h"

struct PtyPair {
  int master = -1;
  int slave = -1;
  std::string name;

  PtyPair() {
    char buf[128] = {};
    if (::openpty(&master, &slave, buf, nullptr, nullptr) == 0) name = buf;
  }
  ~PtyPair() {
    CloseMaster();
    if (slave >= 0) ::close(slave);
  }
  void CloseMaster() {
    if (master >= 0) ::close(master);
    master = -1;
  }
  bool Write(const std::string& s) const {
    return ::write(master, s.data(), s.size()) == static_cast<ssize_t>(s.size());
  }
};

// Reads from fd until count bytes came, the other side closed, or nothing
// arrived for a few seconds.
inline std::string ReadBytes(int fd, std::size_t count) {
  std::string got;
  char buf[4096];
  while (got.size() < count) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) break;
    ssize_t n = ::read(fd, buf, std::min(sizeof buf, count - got.size()));
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

// What the door's end of the line reads, within a bounded number of tries.
inline std::string SerialReceive(std::size_t count) {
  std::string got;
  for (int tries = 0; tries < 5000 && got.size() < count; ++tries) {
    if (SerialByteReady())
      got.push_back(static_cast<char>(SerialReadByte()));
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

// SPDX-License-Identifier: MIT
// A pseudo-terminal pair, the one way the tests and the benchmarks open one:
// the master is the far end (a caller, or a terminal), the slave the door's
// side, named by its device path. Both ends are closed on exec (a child keeps
// what it dup2()s). Also reading an end with a bound, so that a fault fails
// a test instead of hanging it, and the text a terminal shows of what came.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace support {

struct PtyPair {
  struct Options {
    bool raw = false;              // the slave's modes as cfmakeraw() makes them
    unsigned short rows = 0;       // the window size, when both are given
    unsigned short columns = 0;
    bool nonBlockingMaster = false;
  };

  int master = -1;
  int slave = -1;
  std::string name;  // the slave's device path

  PtyPair() : PtyPair(Options{}) {}
  explicit PtyPair(const Options& o) {
    termios raw{};
    ::cfmakeraw(&raw);
    winsize size{o.rows, o.columns, 0, 0};
    char buf[256] = {};
    if (::openpty(&master, &slave, buf, o.raw ? &raw : nullptr, o.rows > 0 && o.columns > 0 ? &size : nullptr) != 0) {
      master = slave = -1;
      return;
    }
    name = buf;
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    if (o.nonBlockingMaster) ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~PtyPair() {
    CloseMaster();
    CloseSlave();
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool Open() const { return master >= 0; }
  // Closing the master is the far end hanging up.
  void CloseMaster() {
    if (master >= 0) ::close(master);
    master = -1;
  }
  // The test's own copy of the slave goes once the door has its own.
  void CloseSlave() {
    if (slave >= 0) ::close(slave);
    slave = -1;
  }
  // Writes the bytes at the far end; true when all went.
  bool Write(const std::string& s) const {
    return master >= 0 && ::write(master, s.data(), s.size()) == static_cast<ssize_t>(s.size());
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

// The text a terminal would show of what the door sent: colour and cursor
// sequences taken out.
inline std::string Visible(const std::string& raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\x1b' && i + 1 < raw.size() && raw[i + 1] == '[') {
      i += 2;
      while (i < raw.size() && !(raw[i] >= '@' && raw[i] <= '~')) ++i;
      continue;
    }
    out += raw[i];
  }
  return out;
}

}  // namespace support

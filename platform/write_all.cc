// SPDX-License-Identifier: MIT
#include "doorkit/platform/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace doorkit {

// Loops over write() until the data is used up, polling for room only when the descriptor would
// block; empty data returns 0 without a system call.
int WriteAll(int fd, std::string_view data, int waitMs) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return ENOSPC;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    pollfd w{fd, POLLOUT, 0};
    int r;
    do {
      // Each poll gets the full waitMs, also after a signal, so the whole call can last longer
      // than waitMs.
      r = ::poll(&w, 1, waitMs);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return errno;
    if (r == 0) return EAGAIN;
    if (w.revents & POLLNVAL) return EBADF;
    // POLLERR or POLLHUP: the write that follows reports the reason.
  }
  return 0;
}

}  // namespace doorkit

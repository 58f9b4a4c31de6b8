// SPDX-License-Identifier: MIT
// Any bit rate on a tty: Linux's arbitrary-rate interface (termios2 with
// BOTHER). Apart from the rest of the tty code because its kernel structures
// cannot share a translation unit with the C library's termios.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "doorkit/serial/tty_rate.h"

namespace doorkit {

bool SetTtyExactRate(int fd, std::int32_t bps) {
  if (bps <= 0) return false;
  termios2 t{};
  if (::ioctl(fd, TCGETS2, &t) != 0) return false;
  // Both directions at the one rate: no separate input rate.
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER;
  t.c_ospeed = static_cast<speed_t>(bps);
  t.c_ispeed = static_cast<speed_t>(bps);
  if (::ioctl(fd, TCSETS2, &t) != 0) return false;
  // The device may have set another rate than the one asked for.
  return TtyOutputRate(fd) == bps;
}

std::int32_t TtyOutputRate(int fd) {
  termios2 t{};
  if (::ioctl(fd, TCGETS2, &t) != 0) return 0;
  return static_cast<std::int32_t>(t.c_ospeed);
}

}  // namespace doorkit

// SPDX-License-Identifier: MIT
// Any bit rate on a tty through Linux's arbitrary-rate interface. Free of the
// C library's termios, whose structures clash with the kernel's.
#pragma once

#include <cstdint>

namespace doorkit {

// Sets the rate exactly, both directions; false when the device does not
// take it (it then runs at whatever rate it chose).
bool SetTtyExactRate(int fd, std::int32_t bps);
// The tty's output rate in bits per second as the kernel holds it; 0 when it
// cannot be read.
std::int32_t TtyOutputRate(int fd);

}  // namespace doorkit

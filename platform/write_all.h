// SPDX-License-Identifier: MIT
// Writing a run of bytes to a descriptor until every byte is out: the one way
// the program's writers (files, the terminal, the caller's line, stderr) hand
// bytes to the kernel when they want them all written.
#pragma once

#include <string_view>

namespace doorkit {

// Writes all of data to fd. A short write goes on with the rest and an
// interrupted one is made again; a descriptor that takes nothing for now (it
// is non-blocking) is waited on for up to waitMs milliseconds at a time (-1:
// as long as it takes). Returns 0 when every byte is out, else the errno value
// of the failure (EAGAIN when the wait ran out; ENOSPC when the kernel took
// nothing and gave no reason).
int WriteAll(int fd, std::string_view data, int waitMs = -1);

}  // namespace doorkit

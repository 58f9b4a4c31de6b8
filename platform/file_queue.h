// SPDX-License-Identifier: MIT
// A queue among the program's own processes in front of a data file's lock
// file: an advisory lock (flock) on the data file itself. Other programs
// ignore it, so it decides nothing about the lock file; it only lets the
// door's processes that want the lock at the same moment take it one after
// another. The kernel hands the turn from one holder to the next without
// waking the others, where a release of the lock file wakes every process
// watching for it.
#pragma once

#include <string>

namespace doorkit {

// Joins the queue of the file at path and waits up to ms for this process's
// turn. Returns the descriptor that holds the turn, or -1 without one: the
// file cannot be opened or is not a regular file, the turn did not come
// within ms (a holder that hangs holds nobody longer), or no wait can be
// had (then, and under the test clock, the turn is taken only when it is
// free). A hang-up, terminate or interrupt signal during the wait stops the
// program as in every wait; while the exit handlers run, the wait is kept
// whole.
int JoinFileQueue(const std::string& path, int ms);
// Hands the turn on to the next process in the queue.
void LeaveFileQueue(int fd);

}  // namespace doorkit

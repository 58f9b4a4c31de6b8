// SPDX-License-Identifier: MIT
// The wait for a file to go: the lock files beside KESH's data files are
// waited for with it.
#pragma once

#include <string>

#include "doorkit/platform/file_ops.h"

namespace doorkit {

// Waits up to ms for the file to go: deleted, renamed away, or another file
// (or, with expected, another identity) under its name. True when it went,
// false after the whole wait. The directory is watched, so the wait ends the
// moment the file goes; where it cannot be watched (and under the test
// clock) the file is looked at every 2 ms. Signals act as in every wait.
bool WaitForFileToGo(const std::string& path, const FileIdentity* expected, int ms);

}  // namespace doorkit

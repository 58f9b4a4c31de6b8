// SPDX-License-Identifier: MIT
// Descriptors held in reserve for the end of a visit. A board's limit on
// open files (RLIMIT_NOFILE) is met at the start, when it can still stop
// the visit before anything is bought, not at the write-back: the
// descriptors that the write-back, the lock and the logs will open are
// taken when the visit starts and given back for them at its end.
#pragma once

namespace doorkit {

// Takes count descriptors (copies of one /dev/null); false, with the errno
// value in err and none held, when the limit leaves no room for them.
bool HoldSpareDescriptors(int count, int& err);
// Gives the held descriptors back; nothing when none are held.
void ReleaseSpareDescriptors();

}  // namespace doorkit

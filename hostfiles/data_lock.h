// The data-file lock: an empty lock file beside the data file.
//
// The lock file is created exclusively, so of two nodes that find no lock at
// the same moment only one takes it; the other waits as for any lock. A lock
// that stays for nine waits of 50 ms is taken to be stale: it is deleted once
// and the lock is taken anew.
#pragma once

#include <string>
#include <string_view>

bool FileExists(std::string_view path);
void DeleteIfExists(std::string_view path);
// The data file's path with its last character replaced by "X".
std::string LockName(std::string_view dataPath);
// With mustExist, a missing data file is reported on the screen and in
// error.log and the program stops with exit code 0.
void LockDataFile(std::string_view dataPath, bool mustExist);
void UnlockDataFile(std::string_view dataPath);

// Tests: called after every 50 ms wait (and the stale deletion, when it is
// made) with the number of waits so far, before the lock is tested again.
using LockWaitObserver = void (*)(int waits);
void SetLockWaitObserverForTests(LockWaitObserver observer);
// Tests: called when the lock was found free, right before it is created.
using LockCreateObserver = void (*)();
void SetLockCreateObserverForTests(LockCreateObserver observer);

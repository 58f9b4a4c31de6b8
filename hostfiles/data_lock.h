// SPDX-License-Identifier: MIT
// The data-file lock: an empty lock file beside the data file.
//
// A lock file that stays for nine waits of 50 ms is taken to be stale: it is
// deleted once and the lock is taken anew. A wait ends early when the lock
// goes (the directory is watched), so a node waits for a holder no longer
// than the holder needs. The lock file is created
// exclusively, so of two nodes that find no lock at the same moment only one
// takes it; the other waits for it as for any lock it finds, with its own
// nine waits and its own one deletion.
//
// In front of the lock file, the door's own processes queue for it: each
// takes a turn on the data file (an advisory lock that other programs
// ignore) and keeps it while it takes the lock file, uses the data file and
// removes the lock, so that nodes wanting the lock at the same moment are
// not all woken by every release. A turn that does not come within half a
// second is not waited for longer; the lock file is then waited for as
// above, with its own nine waits.
//
// The program knows the lock files it made (the file's device, inode and
// times): it takes its own lock again without waiting, and removes a lock
// only if it is still the one it made. A stale lock that cannot be deleted
// is given up (nothing is reported, the caller goes on without the lock),
// and the same file, untouched since, is not waited for again. A lock that
// cannot be made at all (a directory the program may not write, a full or
// read-only file system, the name taken by a directory) is given up too: the
// caller goes on, and a dated record in ERROR.LOG says why, once.
//
// The lock files live in KESH's directory: a program run as root makes and
// removes them as the directory's owner (platform/write_as_owner.h).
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
// True while this process holds the data file's lock.
bool DataFileLocked(std::string_view dataPath);

// Tests: called after every 50 ms wait (and the stale deletion, when it is
// made) with the number of waits so far, before the lock is tested again.
using LockWaitObserver = void (*)(int waits);
void SetLockWaitObserverForTests(LockWaitObserver observer);
// Tests: called when the lock was found free, right before it is created.
using LockCreateObserver = void (*)();
void SetLockCreateObserverForTests(LockCreateObserver observer);
// Tests: forget the locks this process made or gave up, and leave its turns.
void ForgetLocksForTests();

// SPDX-License-Identifier: MIT
#include "hostfiles/data_lock.h"

#include <algorithm>
#include <vector>

#include "doorkit/platform/clock.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/error_log_file.h"
#include "doorkit/platform/file_lookup.h"
#include "doorkit/platform/file_ops.h"
#include "doorkit/platform/file_queue.h"
#include "doorkit/platform/file_wait.h"
#include "doorkit/platform/program_path.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/sysop_message.h"
#include "doorkit/platform/text_file.h"
#include "doorkit/platform/write_as_owner.h"

using namespace doorkit;

namespace {

constexpr int kWaitMs = 50;
constexpr int kWaitsBeforeStale = 9;
// The longest wait for a turn in the door's own queue in front of the lock;
// after it the lock is waited for as any other program waits for it.
constexpr int kQueueMs = 500;

LockWaitObserver gWaitObserver = nullptr;
LockCreateObserver gCreateObserver = nullptr;

// A lock file by the name it was formed with, and the file that name stood
// for when it was made (or found).
struct KnownLock {
  std::string name;
  FileIdentity identity;
};
std::vector<KnownLock> gHeld;    // made by this process
std::vector<KnownLock> gStuck;   // found stale and could not be deleted
std::vector<std::string> gToldMissing;  // locks that could not be made, told once each

// This process's turns in the queue in front of a lock, by the lock's name.
struct Turn {
  std::string lock;
  int fd;
};
std::vector<Turn> gTurns;

// The door's own processes that want the lock at the same moment queue for
// it on the data file first (the kernel hands the turn on without waking the
// others); the lock file itself is then taken exactly as without the queue.
// A turn that does not come within half a second (a holder that hangs) is
// not waited for longer: the lock file's waits take over.
void TakeTurn(const std::string& data, const std::string& lock) {
  if (std::any_of(gTurns.begin(), gTurns.end(), [&](const Turn& t) { return t.lock == lock; })) return;
  const int fd = JoinFileQueue(data, kQueueMs);
  if (fd >= 0) gTurns.push_back({lock, fd});
}

void EndTurn(const std::string& lock) {
  std::erase_if(gTurns, [&](const Turn& t) {
    if (t.lock != lock) return false;
    LeaveFileQueue(t.fd);
    return true;
  });
}

// A lock file of any letter case counts, as it would where names ignore case.
bool LockPresent(const std::string& lock) { return FileExists(LookupPath(lock)); }

// The file now under the lock's name is the one known in the list.
bool IsKnown(const std::vector<KnownLock>& list, const std::string& lock) {
  auto known = std::find_if(list.begin(), list.end(), [&](const KnownLock& k) { return k.name == lock; });
  if (known == list.end()) return false;
  FileIdentity now;
  return IdentityOfFile(LookupPath(lock), now) && now == known->identity;
}

void Forget(std::vector<KnownLock>& list, const std::string& lock) {
  std::erase_if(list, [&](const KnownLock& k) { return k.name == lock; });
}

// The file now under the lock's name, if any.
bool PresentLock(const std::string& lock, FileIdentity& identity) {
  return IdentityOfFile(LookupPath(lock), identity);
}

enum class StaleResult { Deleted, Replaced, Stuck };

// The stale lock's one deletion. A lock that is no longer the file waited
// for (another node took the lock over meanwhile) is not deleted; a lock
// that cannot be deleted is remembered.
StaleResult DeleteStale(const std::string& lock, const FileIdentity& waitedFor) {
  const std::string present = LookupPath(lock);
  FileIdentity now;
  if (!IdentityOfFile(present, now)) return StaleResult::Deleted;  // gone by itself
  if (now != waitedFor) return StaleResult::Replaced;
  if (EraseFile(present) || !FileExists(present)) return StaleResult::Deleted;
  gStuck.push_back({lock, now});
  return StaleResult::Stuck;
}

// One of the lock's waits of 50 ms; it ends early, and is true, when the
// lock waited for goes (deleted, or another file in its place), so that a
// node queued behind holders that need a millisecond each is not held up
// for a whole wait apiece.
bool WaitForLock(const std::string& lock, bool identified, const FileIdentity& waitingFor) {
  return WaitForFileToGo(LookupPath(lock), identified ? &waitingFor : nullptr, kWaitMs);
}

[[noreturn]] void ReportMissingDataFile(std::string_view dataPath) {
  std::string path(dataPath);
  const std::string message = path + " does not exist!";
  ConsoleWriteLine(message);
  // An existing ERROR.LOG is the same file; nothing already in it is lost.
  ErrorLogFile log = OpenErrorLogFile("error.log");
  WriteErrorLogLine(log, path + " Did Not Exist!");
  CloseErrorLogFile(log);
  CheckIo(log.error, "appending to " + log.path);
  SysopMessageElsewhere({message});
  StopProgram(0);
}

// A lock that cannot be made for a reason other than another holder: the
// caller goes on without it, as KESH's rule says, and the sysop is told why
// (once for each lock), since other programs are then not kept out.
void TellNoLock(const std::string& lock, const std::string& data, const std::string& why) {
  if (std::find(gToldMissing.begin(), gToldMissing.end(), lock) != gToldMissing.end()) return;
  gToldMissing.push_back(lock);
  SysopMessageElsewhere({"The lock " + lock + " cannot be made (" + why + ").",
                         "The program goes on without it: other programs are not kept away from " + data +
                             " while it reads or writes the file."});
}

// Why a lock file could not be created, as the system tells it.
std::string WhyNoLockFile(const std::string& lock, int err) {
  std::string why = SystemErrorText(err);
  if (std::string dir = WhyNotWritableDirectory(DirectoryOfPath(lock)); !dir.empty()) why += "; " + dir;
  if (std::string refused = RefusedAsOwner(lock); !refused.empty() && (err == EACCES || err == EPERM))
    why += "; " + refused;
  return why;
}

std::string LockOf(std::string_view dataPath) { return LockName(LookupPath(dataPath)); }

}  // namespace

bool FileExists(std::string_view path) { return IsExistingFile(std::string(path)); }

void DeleteIfExists(std::string_view path) {
  std::string p(path);
  if (IsExistingFile(p)) (void)EraseFile(p);  // a failure to erase is not reported
}

std::string LockName(std::string_view dataPath) {
  std::string lock(dataPath);
  if (!lock.empty()) lock.back() = 'X';
  return lock;
}

void LockDataFile(std::string_view dataPath, bool mustExist) {
  AsDirectoryOwner owner;  // the lock lives in KESH's directory
  std::string data = LookupPath(dataPath);
  if (mustExist && !FileExists(data)) ReportMissingDataFile(dataPath);

  std::string lock = LockName(data);
  if (IsKnown(gHeld, lock)) return;  // this process's own lock: held already
  TakeTurn(data, lock);
  Forget(gHeld, lock);               // one of ours that another program took over
  // The stale lock that could not be deleted before, still untouched: the
  // same answer as then, without the wait.
  if (IsKnown(gStuck, lock)) return;
  Forget(gStuck, lock);
  int waits = 0;  // in all, for the observer
  for (;;) {
    // Each lock file found gets nine waits of its own and one deletion: a
    // lock that goes and another that comes (another file, or the same one
    // made anew) starts the count again.
    int waitsForThis = 0;
    bool identified = false;
    FileIdentity waitingFor;
    while (LockPresent(lock)) {
      FileIdentity now;
      if (PresentLock(lock, now) && (!identified || now != waitingFor)) {
        waitsForThis = 0;
        waitingFor = now;
        identified = true;
      }
      // Only a whole wait through which the lock stayed counts towards its
      // nine; a lock that went makes way for whatever is there next.
      if (WaitForLock(lock, identified, waitingFor)) {
        identified = false;
        waitsForThis = 0;
        continue;
      }
      ++waits;
      if (++waitsForThis == kWaitsBeforeStale) {
        StaleResult stale = identified ? DeleteStale(lock, waitingFor) : StaleResult::Deleted;
        if (stale == StaleResult::Stuck) {
          // Not reported: the caller goes on without the lock.
          if (gWaitObserver != nullptr) gWaitObserver(waits);
          return;
        }
        // Whatever is there from now on is a lock of its own, counted anew.
        waitsForThis = 0;
        identified = false;
      }
      if (gWaitObserver != nullptr) gWaitObserver(waits);
    }
    // Another node may take the lock between the test and the creation: the
    // creation fails then, and that node's lock is waited for like any other.
    // Any other failure to create is told, and the caller goes on.
    if (gCreateObserver != nullptr) gCreateObserver();
    FileIdentity created;
    int err = 0;
    CreateResult result = CreateFileExclusive(lock, &created, &err);
    if (result == CreateResult::Created) {
      gHeld.push_back({lock, created});
      return;
    }
    if (result == CreateResult::Failed) {
      TellNoLock(lock, data, WhyNoLockFile(lock, err));
      return;
    }
    // The name is taken, but not by a lock file (a directory, a dangling
    // link): no lock can be made there.
    if (!LockPresent(lock)) {
      TellNoLock(lock, data, "the name " + WhyNotReadable(lock));
      return;
    }
  }
}

void UnlockDataFile(std::string_view dataPath) {
  AsDirectoryOwner owner;
  const std::string lock = LockOf(dataPath);
  // Only the lock this process made goes: a lock another program took over
  // meanwhile is that program's.
  if (IsKnown(gHeld, lock)) DeleteIfExists(LookupPath(lock));
  Forget(gHeld, lock);
  EndTurn(lock);
}

bool DataFileLocked(std::string_view dataPath) { return IsKnown(gHeld, LockOf(dataPath)); }

void SetLockWaitObserverForTests(LockWaitObserver observer) { gWaitObserver = observer; }
void SetLockCreateObserverForTests(LockCreateObserver observer) { gCreateObserver = observer; }
void ForgetLocksForTests() {
  gHeld.clear();
  gStuck.clear();
  gToldMissing.clear();
  for (const Turn& t : gTurns) LeaveFileQueue(t.fd);
  gTurns.clear();
}

#include "hostfiles/data_lock.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_lookup.h"
#include "platform/file_ops.h"
#include "platform/program_stop.h"
#include "platform/sysop_message.h"
#include "platform/text_file.h"

namespace {

constexpr int kWaitMs = 50;
constexpr int kWaitsBeforeStale = 9;

LockWaitObserver gWaitObserver = nullptr;
LockCreateObserver gCreateObserver = nullptr;

// A lock file of any letter case counts, as it would where names ignore case.
bool LockPresent(const std::string& lock) { return FileExists(LookupPath(lock)); }

[[noreturn]] void ReportMissingDataFile(std::string_view dataPath) {
  std::string path(dataPath);
  const std::string message = path + " does not exist!";
  ConsoleWriteLine(message);
  // An existing ERROR.LOG is the same file; nothing already in it is lost.
  const std::string log = LookupFile("", "error.log");
  CheckIo(AppendTextLines(log, {path + " Did Not Exist!"}), "appending to " + log);
  SysopMessageElsewhere({message});
  StopProgram(0);
}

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
  std::string data = LookupPath(dataPath);
  if (mustExist && !FileExists(data)) ReportMissingDataFile(dataPath);

  std::string lock = LockName(data);
  bool staleDeleted = false;  // the stale lock is deleted once per call
  for (;;) {
    int waits = 0;
    while (LockPresent(lock)) {
      Delay(kWaitMs);
      ++waits;
      if (waits == kWaitsBeforeStale && !staleDeleted) {
        DeleteIfExists(LookupPath(lock));
        staleDeleted = true;
      }
      if (gWaitObserver != nullptr) gWaitObserver(waits);
    }
    // Another node may take the lock between the test and the creation: the
    // creation fails then, and the new lock is waited for from the start.
    // Any other failure to create is not reported.
    if (gCreateObserver != nullptr) gCreateObserver();
    if (CreateFileExclusive(lock) != CreateResult::AlreadyExists) return;
    // The name is taken, but not by a lock file (a directory, a dangling
    // link): no lock can be made there, which is not reported either.
    if (!LockPresent(lock)) return;
  }
}

void UnlockDataFile(std::string_view dataPath) { DeleteIfExists(LookupPath(LockName(LookupPath(dataPath)))); }

void SetLockWaitObserverForTests(LockWaitObserver observer) { gWaitObserver = observer; }
void SetLockCreateObserverForTests(LockCreateObserver observer) { gCreateObserver = observer; }

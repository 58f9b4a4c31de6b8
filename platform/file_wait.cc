// SPDX-License-Identifier: MIT
#include "doorkit/platform/file_wait.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <random>

#include "doorkit/platform/clock.h"
#include "doorkit/platform/signals.h"
#include "doorkit/platform/test_hooks.h"

namespace doorkit {

namespace {

constexpr int kLookMs = 2;

// The file is no longer there as it was.
bool Gone(const std::string& path, const FileIdentity* expected) {
  FileIdentity now;
  if (!IdentityOfFile(path, now)) return true;
  return expected != nullptr && now != *expected;
}

bool LookEvery2Ms(const std::string& path, const FileIdentity* expected, int ms) {
  for (int waited = 0; waited < ms; waited += kLookMs) {
    Delay(kLookMs);
    if (Gone(path, expected)) return true;
  }
  return false;
}

// A watch on the file's directory; -1 when none can be had (no more
// watches, a file system that gives none). The watch is kept for the next
// wait on the same directory: many nodes waiting on one directory would
// otherwise each add and remove a watch on it at every release of the lock.
// A process made by fork() makes its own.
int WatchDirectoryOf(const std::string& path) {
  static int watch = -1;
  static std::string watched;
  static pid_t owner = -1;
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  if (watch >= 0 && owner == ::getpid() && watched == dir) {
    char events[4096];
    while (::read(watch, events, sizeof events) > 0) {
    }
    return watch;
  }
  if (watch >= 0) ::close(watch);
  watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  owner = ::getpid();
  watched = dir;
  // Only what takes a name away or puts another file under it: the other
  // changes in the directory (a record written, a lock made) wake nobody.
  if (watch >= 0 &&
      ::inotify_add_watch(watch, dir.c_str(), IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF) <
          0) {
    ::close(watch);
    watch = -1;
  }
  return watch;
}

// Many waiters are woken by the same removal: each lets a random moment of
// up to 2 ms pass before it reports, so that one of them takes the name and
// the others find it taken with a look instead of all reaching for it in the
// same instant (a creation of a name holds the whole directory).
void SpreadWaiters() {
  static std::minstd_rand random(static_cast<unsigned>(::getpid()) * 2654435761u ^
                                 static_cast<unsigned>(MonotonicMs()));
  timespec pause{0, static_cast<long>(random() % 2000) * 1000L};
  (void)::nanosleep(&pause, nullptr);
  StopIfSignalled();
}

}  // namespace

bool WaitForFileToGo(const std::string& path, const FileIdentity* expected, int ms) {
  if (TestClockActive()) return LookEvery2Ms(path, expected, ms);
  const int watch = WatchDirectoryOf(path);
  if (watch < 0) return LookEvery2Ms(path, expected, ms);
  // Looked at once the watch is in place: nothing that happens after it is
  // missed.
  const std::int64_t end = MonotonicMs() + ms;
  bool gone = false;
  for (;;) {
    if (Gone(path, expected)) {
      gone = true;
      break;
    }
    const std::int64_t left = end - MonotonicMs();
    if (left <= 0) break;
    (void)WaitForInput(&watch, 1, static_cast<int>(left));
    char events[4096];
    while (::read(watch, events, sizeof events) > 0) {
    }
    StopIfSignalled();
  }
  if (gone) SpreadWaiters();
  return gone;
}

}  // namespace doorkit

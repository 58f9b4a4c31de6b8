#include "platform/file_wait.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>

#include "platform/clock.h"
#include "platform/signals.h"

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
// watches, a file system that gives none).
int WatchDirectoryOf(const std::string& path) {
  int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0) return -1;
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  // Only what takes a name away or puts another file under it: the other
  // changes in the directory (a record written, a lock made) wake nobody.
  if (::inotify_add_watch(watch, dir.c_str(), IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF) <
      0) {
    ::close(watch);
    return -1;
  }
  return watch;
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
  ::close(watch);
  return gone;
}

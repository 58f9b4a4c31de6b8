#include "platform/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool IsExistingFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

CreateResult CreateFileExclusive(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == EEXIST ? CreateResult::AlreadyExists : CreateResult::Failed;
  ::close(fd);
  return CreateResult::Created;
}

bool EraseFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

namespace {

int OpenNoWait(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  }
  return fd;
}

}  // namespace

int OpenAppendFile(const std::string& path, int attempts, int& err) {
  err = 0;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    for (int i = 0; i < attempts; ++i) {
      const int fd = OpenNoWait(path, 0);
      if (fd >= 0) return fd;
      err = errno;
    }
  }
  // The test is made afresh: an entry that exists but could not be opened is
  // never made anew.
  if (::lstat(path.c_str(), &st) == 0) {
    if (err == 0) err = EEXIST;
    return -1;
  }
  for (int i = 0; i < attempts; ++i) {
    int fd = OpenNoWait(path, O_CREAT | O_EXCL);
    if (fd >= 0) return fd;
    err = errno;
    if (err != EEXIST) continue;
    // Made by someone else just now: only a plain file is taken.
    fd = OpenNoWait(path, O_NOFOLLOW);
    if (fd >= 0) return fd;
    if (errno != ELOOP && errno != ENOENT) err = errno;
  }
  return -1;
}

int CloseFile(int fd, bool sync) {
  int err = 0;
  if (sync && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) err = errno;
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  return err;
}

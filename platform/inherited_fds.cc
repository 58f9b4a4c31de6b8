// SPDX-License-Identifier: MIT
#include "doorkit/platform/inherited_fds.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "doorkit/platform/file_ops.h"

namespace doorkit {

namespace {

// Lists the descriptors open at the start and answers later questions from that list. WasInherited
// compares numbers only; IsCallersSocket also asks the kernel what the descriptor is now.
bool gNoted = false;
std::vector<int> gInherited;

}  // namespace

void NoteInheritedDescriptors() {
  gInherited.clear();
  if (DIR* d = ::opendir("/proc/self/fd")) {
    // The listing's own descriptor appears in it too.
    const int own = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
      char* end = nullptr;
      const long fd = std::strtol(e->d_name, &end, 10);
      if (end != e->d_name && *end == '\0' && fd != own) gInherited.push_back(static_cast<int>(fd));
    }
    ::closedir(d);
  } else {
    for (int fd = 0; fd < 1024; ++fd)
      if (::fcntl(fd, F_GETFD) >= 0) gInherited.push_back(fd);
  }
  // Set before the loop: until then WasInherited says true to everything and no gap would be
  // filled.
  gNoted = true;
  for (int fd = 0; fd <= 2; ++fd) {
    if (WasInherited(fd)) continue;
    const int null = ::open("/dev/null", O_RDWR);
    // open() takes the lowest free number: with 0 closed it returns 0 itself, which must stay
    // open.
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

bool WasInherited(int fd) {
  if (!gNoted) return true;
  for (int open : gInherited)
    if (open == fd) return true;
  return false;
}

bool IsCallersSocket(int fd) {
  int type = 0;
  socklen_t size = sizeof type;
  return WasInherited(fd) && IsConnectedSocket(fd) && ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 &&
         type == SOCK_STREAM;
}

}  // namespace doorkit

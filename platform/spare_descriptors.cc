// SPDX-License-Identifier: MIT
#include "doorkit/platform/spare_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace doorkit {

namespace {

// Occupies descriptor slots with handles on /dev/null until they are released, which leaves that
// many free for later opens.
std::vector<int> gSpare;

}  // namespace

bool HoldSpareDescriptors(int count, int& err) {
  err = 0;
  // Tops up what is held: with 3 held, a count of 5 adds 2.
  for (int i = static_cast<int>(gSpare.size()); i < count; ++i) {
    const int fd = gSpare.empty() ? ::open("/dev/null", O_RDONLY | O_CLOEXEC)
                                  : ::fcntl(gSpare.front(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
      // Saved before the release, whose close calls may change errno.
      err = errno;
      ReleaseSpareDescriptors();
      return false;
    }
    gSpare.push_back(fd);
  }
  return true;
}

void ReleaseSpareDescriptors() {
  for (int fd : gSpare) ::close(fd);
  gSpare.clear();
}

}  // namespace doorkit

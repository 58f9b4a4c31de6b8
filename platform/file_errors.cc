// SPDX-License-Identifier: MIT
#include "doorkit/platform/file_errors.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "doorkit/platform/fault_codes.h"

namespace doorkit {

namespace {

// Sorts errno values into fault codes and keeps one refusal note for the whole process. The note
// is separate from the codes: neither mapping function sets it, a later note replaces an earlier
// one, and taking it empties it.
std::string gRefusal;

}  // namespace

int IoErrorCode(int err, bool forWrite) {
  switch (err) {
    case ENOENT: return FaultFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return FaultPathNotFound;
    case EMFILE:
    case ENFILE: return FaultTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EEXIST: return FaultAccessDenied;
    case EBADF: return FaultBadFileHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FaultWriteError;
    case EIO: return forWrite ? FaultDeviceWriteFault : FaultDeviceReadFault;
    default: return forWrite ? FaultWriteError : FaultReadError;
  }
}

int OpenErrorCode(const std::string& path, int err, bool forWrite) {
  // ENOENT fits both a missing file and a missing directory, so the parent is examined.
  if (err == ENOENT) {
    std::size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
      // For "/x" the slash is at 0, and an empty name would make stat fail.
      std::string dir = slash == 0 ? std::string("/") : path.substr(0, slash);
      struct stat st {};
      if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return FaultPathNotFound;
    }
  }
  return IoErrorCode(err, forWrite);
}

std::string TakeFileRefusal() {
  std::string note = std::move(gRefusal);
  // A moved-from string has unspecified content.
  gRefusal.clear();
  return note;
}

void NoteFileRefusal(std::string text) { gRefusal = std::move(text); }

}  // namespace doorkit

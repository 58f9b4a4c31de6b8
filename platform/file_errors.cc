/*
 * Translates errno values into run-time error codes and keeps a single refusal note, which a newer
 * one overwrites and taking empties.
 */
#include "platform/file_errors.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

namespace {

std::string gRefusal;

}  // namespace

int IoErrorCode(int err, bool forWrite) {
  switch (err) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EEXIST: return 5;
    case EBADF: return 6;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return 101;
    case EIO: return forWrite ? 160 : 161;
    // Unlisted errors fall back to the general write or read code.
    default: return forWrite ? 101 : 100;
  }
}

int OpenErrorCode(const std::string& path, int err, bool forWrite) {
  if (err == ENOENT) {
    std::size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
      std::string dir = slash == 0 ? std::string("/") : path.substr(0, slash);
      struct stat st {};
      // ENOENT alone cannot tell a missing file from a missing directory, so the parent is tested:
      // for "/a/b" that is "/a".
      if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 3;
    }
  }
  return IoErrorCode(err, forWrite);
}

std::string TakeFileRefusal() {
  std::string note = std::move(gRefusal);
  // A moved-from string has no guaranteed content, so it is emptied explicitly.
  gRefusal.clear();
  return note;
}

void NoteFileRefusal(std::string text) { gRefusal = std::move(text); }

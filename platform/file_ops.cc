// SPDX-License-Identifier: MIT
#include "doorkit/platform/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "doorkit/platform/fault_codes.h"
#include "doorkit/platform/file_errors.h"
#include "doorkit/platform/write_all.h"

namespace doorkit {

namespace {

constexpr std::string_view kNewMark = ".new-";
constexpr std::size_t kSuffixLength = 12;

// A name part nobody can guess beforehand: random letters and digits.
std::string RandomSuffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kSuffixLength];
  std::size_t got = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted, so the loop goes on until the
  // buffer is full.
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  std::string out;
  // The minus one leaves out the terminating NUL, so the index runs from 0 to 61.
  for (unsigned char b : bytes) out += kChars[b % (sizeof kChars - 1)];
  return out;
}

// The file a path names in the end: the path itself unless it is a symbolic
// link, then the file the link leads to.
std::string FinalTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  // A link that cannot be resolved, such as a dangling one, yields the path itself.
  return real ? std::string(real.get()) : path;
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

mode_t CurrentUmask() {
  // The mask can only be read by setting it, so a strict one is put in place for a moment and the
  // old one restored at once.
  mode_t mask = ::umask(077);
  ::umask(mask);
  return mask;
}

// Flushes the directory entry of a rename to disk; a system that cannot sync
// a directory loses nothing it could keep.
void SyncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// True when name is that of a new file made for base ("<base>.new-" and
// the random letters and digits).
bool IsNewFileName(std::string_view name, std::string_view base) {
  // For base "A.DAT" the length must be 5 + 5 + 12 = 22, which also keeps the cuts below within
  // the name.
  if (name.size() != base.size() + kNewMark.size() + kSuffixLength) return false;
  if (name.substr(0, base.size()) != base || name.substr(base.size(), kNewMark.size()) != kNewMark) return false;
  for (char c : name.substr(base.size() + kNewMark.size()))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// True when nobody holds the lock of the file named in the directory: its
// writer, a replacement still going on, locks it until it is renamed.
bool NobodyWrites(int dirFd, const char* name) {
  const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

// Removes new files that an earlier replacement of the same file left when
// it was killed before its rename: regular files of this user, of the exact
// form of such a name, that no replacement is writing. Nothing else is
// touched, and nothing is followed.
void RemoveLeftovers(const std::string& target) {
  const std::string dir = DirectoryOf(target);
  const std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  while (const dirent* e = ::readdir(d)) {
    if (!IsNewFileName(e->d_name, base)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 && NobodyWrites(::dirfd(d), e->d_name))
      (void)::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity id;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.inode = static_cast<std::uint64_t>(st.st_ino);
  // Seconds and nanoseconds are merged into one number: 2 s and 5 ns give 2000000005.
  id.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  id.changedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return id;
}

}  // namespace

// Links are followed, so a dangling link does not count as existing, while a device or a pipe
// does.
bool IsExistingFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IdentityOfFile(const std::string& path, FileIdentity& identity) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  identity = IdentityOf(st);
  return true;
}

CreateResult CreateFileExclusive(const std::string& path, FileIdentity* created, int* error) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (error != nullptr) *error = errno;
    return errno == EEXIST ? CreateResult::AlreadyExists : CreateResult::Failed;
  }
  struct stat st {};
  if (created != nullptr && ::fstat(fd, &st) == 0) *created = IdentityOf(st);
  ::close(fd);
  return CreateResult::Created;
}

bool EraseFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

namespace {

// Without O_NONBLOCK, opening a named pipe that has no reader would wait; with it the open fails
// at once. The flag is removed after the open so that later writes may block as usual. O_NOCTTY
// keeps a terminal from becoming the controlling one.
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

// The link at path may be followed to the file open as fd: its owner owns
// that file too. True for a name that is no link.
bool LinkOwnerOwnsTarget(const std::string& path, int fd) {
  struct stat link {}, target {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return true;
  return ::fstat(fd, &target) == 0 && target.st_uid == link.st_uid;
}

}  // namespace

int OpenAppendFile(const std::string& path, int attempts, int& err, LinkRule links) {
  err = 0;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    for (int i = 0; i < attempts; ++i) {
      const int fd = OpenNoWait(path, 0);
      if (fd >= 0 && links == LinkRule::OwnerMustMatch && !LinkOwnerOwnsTarget(path, fd)) {
        ::close(fd);
        err = ELOOP;
        return -1;
      }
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

std::string WhyLinkNotFollowed(const std::string& path) {
  struct stat link {}, target {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) || ::stat(path.c_str(), &target) != 0 ||
      target.st_uid == link.st_uid)
    return "";
  return path + " is a link of user " + std::to_string(link.st_uid) + " to a file of user " +
         std::to_string(target.st_uid) + "; such a link is not followed";
}

long long FileSizeLimit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
  return static_cast<long long>(limit.rlim_cur);
}

int AppendWhole(int fd, std::string_view bytes, int waitMs) {
  struct stat st {};
  const long long limit = FileSizeLimit();
  if (limit >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<long long>(st.st_size) + static_cast<long long>(bytes.size()) > limit)
    return EFBIG;
  return WriteAll(fd, bytes, waitMs);
}

// Returns the first errno met, 0 for success, and closes the descriptor even when the flush
// failed.
int CloseFile(int fd, bool sync) {
  int err = 0;
  // EINVAL and EROFS come from descriptors that do not support syncing, such as a pipe, and are
  // not counted as failures.
  if (sync && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) err = errno;
  // On Linux the descriptor is already released when close reports EINTR, so this is neither an
  // error nor retried.
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  return err;
}

int BeginFileReplacement(const std::string& path, FileReplacement& r) {
  r = FileReplacement{};
  r.target = FinalTarget(path);
  struct stat old {};
  bool hadOld = ::stat(r.target.c_str(), &old) == 0;
  const std::string base = r.target + std::string(kNewMark);
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    r.temp = base + RandomSuffix();
    // Readable by the owner only until it has the old file's owner and mode.
    fd = ::open(r.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST && errno != EINTR) return OpenErrorCode(r.target, errno, true);
  }
  if (fd < 0) return FaultAccessDenied;
  r.fd = fd;
  // Held until the rename: a replacement of the same file going on at the
  // same moment does not take this one for a leftover.
  (void)::flock(fd, LOCK_EX);
  if (hadOld) {
    struct stat mine {};
    (void)::fstat(fd, &mine);
    if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
      AbandonFileReplacement(r);
      NoteFileRefusal(r.target + " belongs to user " + std::to_string(old.st_uid) + ", group " +
                      std::to_string(old.st_gid) +
                      "; a new copy cannot be given that owner, so the file is left as it was");
      return FaultAccessDenied;
    }
    // After the owner: a change of owner clears the set-user and set-group bits.
    if (::fchmod(fd, old.st_mode & 07777) != 0) r.error = IoErrorCode(errno, true);
  } else {
    if (::fchmod(fd, 0666 & ~CurrentUmask()) != 0) r.error = IoErrorCode(errno, true);
  }
  if (r.error != 0) {
    int code = r.error;
    AbandonFileReplacement(r);
    return code;
  }
  return 0;
}

void WriteFileReplacement(FileReplacement& r, std::string_view bytes) {
  // After a failure later pieces are skipped, and the kept error makes FinishFileReplacement
  // discard the new file.
  if (r.error != 0 || bytes.empty()) return;
  if (int err = WriteAll(r.fd, bytes); err != 0) r.error = IoErrorCode(err, true);
}

int FinishFileReplacement(FileReplacement& r) {
  int code = r.error;
  // The data is flushed before the rename, so that the name does not come to point at contents
  // that have not reached the disk.
  if (code == 0 && ::fsync(r.fd) != 0) code = IoErrorCode(errno, true);
  if (::close(r.fd) != 0 && code == 0) code = IoErrorCode(errno, true);
  r.fd = -1;
  if (code == 0 && ::rename(r.temp.c_str(), r.target.c_str()) != 0) code = IoErrorCode(errno, true);
  // On any failure the new file is removed and the rename has not taken place, so the old file
  // remains.
  if (code != 0) {
    ::unlink(r.temp.c_str());
    r.error = code;
    return code;
  }
  // By now the rename has taken this replacement's own temporary name away, so the scan cannot hit
  // the file just written.
  RemoveLeftovers(r.target);
  SyncDirectory(DirectoryOf(r.target));
  return 0;
}

// Resetting the descriptor and the name makes a second call do nothing.
void AbandonFileReplacement(FileReplacement& r) {
  if (r.fd >= 0) ::close(r.fd);
  r.fd = -1;
  if (!r.temp.empty()) ::unlink(r.temp.c_str());
  r.temp.clear();
}

int ReplaceFileContents(const std::string& path, std::string_view contents) {
  FileReplacement r;
  int code = BeginFileReplacement(path, r);
  if (code != 0) return code;
  WriteFileReplacement(r, contents);
  return FinishFileReplacement(r);
}

const char* FileKindText(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string SystemErrorText(int err) { return std::strerror(err); }

// An empty result means the file could be opened for reading. Otherwise the text is a phrase to
// put behind the file's name.
std::string WhyNotReadable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int err = errno;
    // stat follows the link and fails, while lstat sees the link itself; the two together reveal a
    // dangling link.
    if (err == ENOENT && ::lstat(path.c_str(), &st) == 0) return "is a link to a file that does not exist";
    if (err == ENOENT) return "does not exist";
    return "cannot be reached: " + SystemErrorText(err);
  }
  if (!S_ISREG(st.st_mode)) return std::string("is ") + FileKindText(st.st_mode) + ", not a file";
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return "cannot be read: " + SystemErrorText(errno);
  ::close(fd);
  return "";
}

std::string DescriptorKind(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return "not open";
  if (::isatty(fd)) return "a terminal";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISFIFO(st.st_mode)) return "a pipe";
  struct stat null {};
  // The device number is compared, not the path, so a descriptor is recognised however it was
  // opened.
  if (S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 && st.st_rdev == null.st_rdev) return "/dev/null";
  return FileKindText(st.st_mode);
}

// Terminals, sockets and pipes qualify; regular files and other devices such as /dev/null do not.
bool CanCarryCaller(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return false;
  return ::isatty(fd) || S_ISSOCK(st.st_mode) || S_ISFIFO(st.st_mode);
}

bool IsConnectedSocket(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  // getpeername fails on a socket without a peer, which tells a listening or unconnected one from
  // a connected one.
  return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0;
}

// Meant for use after an open has failed: it always gives a reason, and the last one covers a
// device that passes all the checks here.
std::string WhyNotSerialDevice(const std::string& path) {
  if (path.empty()) return "names no device";
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return "does not exist";
    return "cannot be reached: " + SystemErrorText(errno);
  }
  if (!S_ISCHR(st.st_mode)) return std::string("is ") + FileKindText(st.st_mode) + ", not a terminal device";
  if (::access(path.c_str(), R_OK | W_OK) != 0) return "cannot be opened for reading and writing: " + SystemErrorText(errno);
  return "could not be opened as a serial line (it is no terminal, or no such port is present)";
}

std::string WhyNotWritableDirectory(const std::string& dir) {
  const std::string d = dir.empty() ? std::string(".") : dir;
  struct stat st {};
  if (::stat(d.c_str(), &st) != 0) return d + " cannot be reached: " + SystemErrorText(errno);
  if (!S_ISDIR(st.st_mode)) return d + " is " + FileKindText(st.st_mode) + ", not a directory";
  // As the program's effective user (the one that would write there).
  if (::faccessat(AT_FDCWD, d.c_str(), W_OK, AT_EACCESS) != 0) return d + " cannot be written: " + SystemErrorText(errno);
  struct statvfs fs {};
  if (::statvfs(d.c_str(), &fs) == 0) {
    if (fs.f_flag & ST_RDONLY) return "the file system of " + d + " is read-only";
    if (fs.f_bavail == 0) return "the file system of " + d + " is full";
    if (fs.f_files != 0 && fs.f_favail == 0) return "the file system of " + d + " has no room for another file";
  }
  return "";
}

}  // namespace doorkit

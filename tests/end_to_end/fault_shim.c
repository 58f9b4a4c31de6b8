/* A preloaded library that makes one named file fail the way a real system
 * can, for the fault tests of the whole program: the tests run as root, for
 * whom file modes do not stop a write, and a full disk cannot be made on
 * demand everywhere.
 *
 *   ZZ_FAULT_NAME   the last path component the fault applies to; a name
 *                   ending in "*" applies to every component it begins (a
 *                   new file whose name ends in random letters)
 *   ZZ_FAULT        what happens to that file:
 *     deny-write    opening it for writing fails with EACCES (a read-only file)
 *     disk-full     it opens, but every write to it fails with ENOSPC
 *     kill-rename   renaming onto it kills the process with SIGKILL (a crash
 *                   after the new file is written and before it takes the
 *                   old one's place)
 *     deny-rename   renaming onto it fails with EACCES
 *     sync-fails    it opens and takes writes, but flushing it to the disk
 *                   (fsync, fdatasync) fails with EIO
 *     deny-unlink   deleting it fails with EPERM (a lock file left by another
 *                   user in a directory the door may not change)
 *   ZZ_FAULT_AFTER  optional: a path; the fault applies only once a file of
 *                   that path exists (a file made read-only during a visit; a
 *                   disk that fills up under a file held open since before)
 *   ZZ_FAULT_TIMES  optional, with deny-write: only the first N opens for
 *                   writing fail, the later ones succeed (a file another
 *                   process holds for a moment)
 *   ZZ_FAULT_ERRNO  optional, with deny-write: the error instead of EACCES,
 *                   ENOSPC (no inodes left) or EROFS (a read-only file system)
 *
 * Opening for reading is never touched. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#define ZZ_MAX_FDS 1024

static char zz_failing[ZZ_MAX_FDS]; /* descriptors of the named file open for writing */

static int zz_is(const char *what) {
  const char *mode = getenv("ZZ_FAULT");
  return mode != NULL && strcmp(mode, what) == 0;
}

static int zz_armed(void) {
  const char *after = getenv("ZZ_FAULT_AFTER");
  return after == NULL || access(after, F_OK) == 0;
}

static int zz_name_matches(const char *path) {
  const char *name = getenv("ZZ_FAULT_NAME");
  if (name == NULL || path == NULL) return 0;
  const char *slash = strrchr(path, '/');
  const char *last = slash ? slash + 1 : path;
  size_t length = strlen(name);
  if (length > 0 && name[length - 1] == '*') return strncmp(last, name, length - 1) == 0;
  return strcmp(last, name) == 0;
}

static int zz_named(const char *path) { return zz_armed() && zz_name_matches(path); }

/* A descriptor of the named file open for writing is noted whether or not
 * the fault is armed yet: the fault applies to its writes and flushes from
 * the moment it is. */
static int zz_open_common(const char *path, int flags, int fd_or_minus) {
  if ((flags & O_ACCMODE) == O_RDONLY || !zz_name_matches(path)) return fd_or_minus;
  if (fd_or_minus >= 0 && fd_or_minus < ZZ_MAX_FDS) zz_failing[fd_or_minus] = 1;
  return fd_or_minus;
}


static int zz_denied; /* opens refused so far */

static int zz_deny_open(const char *path, int flags) {
  if ((flags & O_ACCMODE) == O_RDONLY || !zz_named(path) || !zz_is("deny-write")) return 0;
  const char *times = getenv("ZZ_FAULT_TIMES");
  if (times != NULL && zz_denied >= atoi(times)) return 0;
  ++zz_denied;
  return 1;
}

static int zz_denied_errno(void) {
  const char *value = getenv("ZZ_FAULT_ERRNO");
  if (value != NULL && strcmp(value, "ENOSPC") == 0) return ENOSPC;
  if (value != NULL && strcmp(value, "EROFS") == 0) return EROFS;
  return EACCES;
}

// open and open64 alike: the real call found by its own name, the mode read
// only when the flags say one was passed.
#define ZZ_OPEN_WRAPPER(name)                                                  \
  int name(const char *path, int flags, ...) {                                 \
    static int (*real)(const char *, int, ...) = NULL;                         \
    if (!real) real = (int (*)(const char *, int, ...))dlsym(RTLD_NEXT, #name); \
    mode_t mode = 0;                                                           \
    if (flags & (O_CREAT | O_TMPFILE)) {                                       \
      va_list ap;                                                              \
      va_start(ap, flags);                                                     \
      mode = (mode_t)va_arg(ap, int);                                          \
      va_end(ap);                                                              \
    }                                                                          \
    if (zz_deny_open(path, flags)) {                                           \
      errno = zz_denied_errno();                                               \
      return -1;                                                               \
    }                                                                          \
    return zz_open_common(path, flags, real(path, flags, mode));               \
  }

ZZ_OPEN_WRAPPER(open)
ZZ_OPEN_WRAPPER(open64)

int close(int fd) {
  static int (*real)(int) = NULL;
  if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "close");
  if (fd >= 0 && fd < ZZ_MAX_FDS) zz_failing[fd] = 0;
  return real(fd);
}

static int zz_write_fails(int fd) {
  if (fd >= 0 && fd < ZZ_MAX_FDS && zz_failing[fd] && zz_armed() && zz_is("disk-full")) {
    errno = ENOSPC;
    return 1;
  }
  return 0;
}

ssize_t write(int fd, const void *buf, size_t n) {
  static ssize_t (*real)(int, const void *, size_t) = NULL;
  if (!real) real = (ssize_t(*)(int, const void *, size_t))dlsym(RTLD_NEXT, "write");
  if (zz_write_fails(fd)) return -1;
  return real(fd, buf, n);
}

ssize_t pwrite(int fd, const void *buf, size_t n, off_t at) {
  static ssize_t (*real)(int, const void *, size_t, off_t) = NULL;
  if (!real) real = (ssize_t(*)(int, const void *, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
  if (zz_write_fails(fd)) return -1;
  return real(fd, buf, n, at);
}

ssize_t pwrite64(int fd, const void *buf, size_t n, off_t at) {
  static ssize_t (*real)(int, const void *, size_t, off_t) = NULL;
  if (!real) real = (ssize_t(*)(int, const void *, size_t, off_t))dlsym(RTLD_NEXT, "pwrite64");
  if (zz_write_fails(fd)) return -1;
  return real(fd, buf, n, at);
}

int rename(const char *from, const char *to) {
  static int (*real)(const char *, const char *) = NULL;
  if (!real) real = (int (*)(const char *, const char *))dlsym(RTLD_NEXT, "rename");
  if (zz_named(to)) {
    if (zz_is("kill-rename")) raise(SIGKILL);
    if (zz_is("deny-rename")) {
      errno = EACCES;
      return -1;
    }
  }
  return real(from, to);
}

static int zz_deny_unlink(const char *path) { return zz_named(path) && zz_is("deny-unlink"); }

int unlink(const char *path) {
  static int (*real)(const char *) = NULL;
  if (!real) real = (int (*)(const char *))dlsym(RTLD_NEXT, "unlink");
  if (zz_deny_unlink(path)) {
    errno = EPERM;
    return -1;
  }
  return real(path);
}

int unlinkat(int dirfd, const char *path, int flags) {
  static int (*real)(int, const char *, int) = NULL;
  if (!real) real = (int (*)(int, const char *, int))dlsym(RTLD_NEXT, "unlinkat");
  if (zz_deny_unlink(path)) {
    errno = EPERM;
    return -1;
  }
  return real(dirfd, path, flags);
}

int remove(const char *path) {
  static int (*real)(const char *) = NULL;
  if (!real) real = (int (*)(const char *))dlsym(RTLD_NEXT, "remove");
  if (zz_deny_unlink(path)) {
    errno = EPERM;
    return -1;
  }
  return real(path);
}

static int zz_sync_fails(int fd) {
  if (fd >= 0 && fd < ZZ_MAX_FDS && zz_failing[fd] && zz_armed() && zz_is("sync-fails")) {
    errno = EIO;
    return 1;
  }
  return 0;
}

int fsync(int fd) {
  static int (*real)(int) = NULL;
  if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  if (zz_sync_fails(fd)) return -1;
  return real(fd);
}

int fdatasync(int fd) {
  static int (*real)(int) = NULL;
  if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
  if (zz_sync_fails(fd)) return -1;
  return real(fd);
}

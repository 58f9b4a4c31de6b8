// SPDX-License-Identifier: MIT
// Existence, exclusive creation, appending, erasure and whole replacement of
// single files (the lock files beside KESH's data files, the logs that are
// appended to, and KESH's module list).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace doorkit {

// True when path names an existing file that is not a directory.
bool IsExistingFile(const std::string& path);

// Which file a name stands for, and which version of it: a file deleted and
// made anew, or written since, has another identity.
struct FileIdentity {
  std::uint64_t device = 0, inode = 0;
  std::int64_t modifiedNs = 0, changedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};
// False when the name cannot be looked at (it does not exist, say).
bool IdentityOfFile(const std::string& path, FileIdentity& identity);

enum class CreateResult { Created, AlreadyExists, Failed };
// Creates an empty file in one operation that fails when the name exists;
// the identity of the file created is stored when asked for, and the errno
// value of a failure.
CreateResult CreateFileExclusive(const std::string& path, FileIdentity* created = nullptr, int* error = nullptr);

// Erases the file; false when it could not be erased.
bool EraseFile(const std::string& path);

// Whether a symbolic link at an existing name is followed to the file it leads
// to: always, or only when the link's owner owns that file too (the rule for
// the logs in the working directory a board chose, which another user may
// have planted a link in).
enum class LinkRule { Follow, OwnerMustMatch };

// Opens path for appending at its end, with up to `attempts` tries in a row
// for each of two steps. When an entry of that name exists, it is opened as it
// stands (a link is followed as the rule says; one the rule refuses fails
// with ELOOP). When none exists, the file is created exclusively (mode 0666
// less the umask), so that a link someone planted at the name is never
// followed to make a new file; should a regular file appear there in the
// meantime (another node made it), it is appended to. The open never waits (a
// FIFO without a reader fails with ENXIO) and the descriptor is blocking.
// Returns the descriptor, or -1 with the errno value in err. Only calls a
// signal handler may make.
int OpenAppendFile(const std::string& path, int attempts, int& err, LinkRule links = LinkRule::Follow);
// Why the rule refuses the link at path, in words for the sysop's messages
// ("ERROR.LOG is a link of user 1001 to a file of user 0"); empty when it
// does not.
std::string WhyLinkNotFollowed(const std::string& path);

// The largest size a file may grow to under the file-size limit the program
// runs under (RLIMIT_FSIZE, ulimit -f); -1 for no limit.
long long FileSizeLimit();
// Appends bytes to a descriptor opened for appending, whole or not at all:
// bytes that would run past the file-size limit are not begun (EFBIG), so
// that a record in a log is never cut. 0 or the errno value. Only calls a
// signal handler may make.
int AppendWhole(int fd, std::string_view bytes, int waitMs = -1);

// What a file of the mode is, in words for the sysop's messages ("a
// directory", "a named pipe (FIFO)", "a character device", ...).
const char* FileKindText(mode_t mode);
// Why path cannot be opened and read as a file, in words for the sysop's
// messages ("does not exist", "is a directory, not a file",
// "cannot be read: Permission denied"); empty when it can be read.
std::string WhyNotReadable(const std::string& path);
// Why a serial device cannot serve as the caller's line, in the same words
// ("does not exist", "is a regular file, not a terminal device", ...).
std::string WhyNotSerialDevice(const std::string& path);
// Why a new file cannot be written in the directory, as the system tells it,
// in the same words ("/opt/kesh cannot be written: Permission denied", "the
// file system of /opt/kesh is full"); empty when nothing there says why.
std::string WhyNotWritableDirectory(const std::string& dir);
// What an open descriptor is ("not open", "a socket", "a pipe", "a terminal",
// "a regular file", ...), for messages about descriptors a board hands over.
std::string DescriptorKind(int fd);
// True when the descriptor is an open socket connected to a peer (the
// caller's connection a board may hand over).
bool IsConnectedSocket(int fd);
// True when a caller can be at the far end of the descriptor: a terminal, a
// socket or a pipe (not /dev/null, not a file).
bool CanCarryCaller(int fd);
// The system's text for an errno value.
std::string SystemErrorText(int err);

// Closes fd, first flushing it to disk when sync is set (a file that cannot be
// flushed because it is not a disk file, such as /dev/null, is no failure).
// Returns 0 or the errno value.
int CloseFile(int fd, bool sync);

// A file whose whole content is being replaced. The new content goes to a
// new file of the door's own: created exclusively under a name nobody can
// guess beforehand, in the directory of the file it replaces, never through
// a link. It gets the old file's owner, group and mode before a byte is
// written, is flushed to disk and then renamed over the old file, so that a
// crash or a full disk leaves the old file whole (a new file left by a crash
// goes at the next replacement of the same file, unless its writer still holds
// it). A path that is a symbolic
// link is replaced where it points; the link stays.
struct FileReplacement {
  int fd = -1;
  std::string target;  // the file that is replaced (a link's final target)
  std::string temp;    // the new file
  int error = 0;       // the first error; writing stops there
};

// Creates the new file, which stays locked (flock) while it is written, so
// that it is never taken for a leftover of a crash. 0 or the error code; when
// the old file's owner or
// group cannot be given to the new file, nothing is created, the code is 5
// and the refusal note (platform/text_file.h) says why.
int BeginFileReplacement(const std::string& path, FileReplacement& r);
// Appends bytes to the new file; an error is kept in r.error.
void WriteFileReplacement(FileReplacement& r, std::string_view bytes);
// Flushes the new file and renames it over the old one. 0 or the first error;
// on any error the new file is removed and the old one is left as it was.
int FinishFileReplacement(FileReplacement& r);
// Removes the new file without touching the old one.
void AbandonFileReplacement(FileReplacement& r);

// The whole replacement in one call.
int ReplaceFileContents(const std::string& path, std::string_view contents);

}  // namespace doorkit

// Existence, exclusive creation, appending and erasure of single files (the
// lock files beside KESH's data files are made of nothing else; the logs are
// appended to).
#pragma once

#include <string>

// True when path names an existing file that is not a directory.
bool IsExistingFile(const std::string& path);

enum class CreateResult { Created, AlreadyExists, Failed };
// Creates an empty file in one operation that fails when the name exists.
CreateResult CreateFileExclusive(const std::string& path);

// Erases the file; false when it could not be erased.
bool EraseFile(const std::string& path);

// Opens path for appending at its end, with up to `attempts` tries in a row
// for each of two steps. When an entry of that name exists, it is opened as it
// stands (a link that the file's owner put there is followed). When none
// exists, the file is created exclusively (mode 0666 less the umask), so that a
// link someone planted at the name is never followed to make a new file; should
// a regular file appear there in the meantime (another node made it), it is
// appended to. The open never waits (a FIFO without a reader fails with ENXIO)
// and the descriptor is blocking. Returns the descriptor, or -1 with the
// errno value in err.
int OpenAppendFile(const std::string& path, int attempts, int& err);

// Closes fd, first flushing it to disk when sync is set (a file that cannot be
// flushed because it is not a disk file, such as /dev/null, is no failure).
// Returns 0 or the errno value.
int CloseFile(int fd, bool sync);

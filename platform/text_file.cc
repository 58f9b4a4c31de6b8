// SPDX-License-Identifier: MIT
#include "doorkit/platform/text_file.h"

#include "doorkit/platform/program_stop.h"

#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "doorkit/platform/fault_codes.h"
#include "doorkit/platform/file_ops.h"
#include "doorkit/platform/write_all.h"

namespace doorkit {

namespace {

constexpr std::size_t kChunkSize = 8192;


void CloseText(TextLines& text) {
  if (text.fd >= 0) ::close(text.fd);
  text.fd = -1;
}

// Ends the text at a Ctrl-Z in the chunk: the bytes behind it are dropped and
// the file is read no further.
void CutAtEof(TextLines& text) {
  std::size_t eof = text.chunk.find('\x1A', text.pos);
  if (eof == std::string::npos) return;
  text.chunk.resize(eof);
  CloseText(text);
}

// Makes at least one untaken byte available; false at the end of the text.
bool Refill(TextLines& text) {
  if (text.pos < text.chunk.size()) return true;
  text.chunk.clear();
  text.pos = 0;
  while (text.fd >= 0) {
    text.chunk.resize(kChunkSize);
    ssize_t n = ::read(text.fd, text.chunk.data(), kChunkSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int code = IoErrorCode(errno);
      text.chunk.clear();
      CloseText(text);
      RaiseFault(code);
    }
    text.chunk.resize(static_cast<std::size_t>(n));
    if (n == 0) {
      CloseText(text);
      break;
    }
    CutAtEof(text);
    if (!text.chunk.empty()) return true;
  }
  return false;
}

// Takes a LF that belongs to the CR ending the previous line.
void TakePendingLf(TextLines& text) {
  if (!text.lfMayFollow) return;
  text.lfMayFollow = false;
  if (Refill(text) && text.chunk[text.pos] == '\n') {
    ++text.pos;
    ++text.taken;
  }
}

// Opens path for reading or writing without waiting on it (a named pipe
// nobody holds the other end of does not hold the open) and only when it is a
// regular file; anything else is refused with 5 and a refusal note. The
// descriptor, or -1 with the error code in code.
int OpenRegularFile(const std::string& path, int access, bool forWrite, int& code) {
  code = 0;
  int fd = ::open(path.c_str(), access | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat st {};
  if (fd < 0) {
    // A named pipe without a reader cannot be opened for writing at once.
    if (errno == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      NoteFileRefusal(path + " is " + FileKindText(st.st_mode) + ", not a file");
      code = FaultAccessDenied;
    } else {
      code = OpenErrorCode(path, errno, forWrite);
    }
    return -1;
  }
  if (::fstat(fd, &st) != 0) {
    code = IoErrorCode(errno, forWrite);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    NoteFileRefusal(path + " is " + FileKindText(st.st_mode) + ", not a file");
    code = FaultAccessDenied;
    return -1;
  }
  (void)TakeFileRefusal();  // an earlier refusal was followed by a file that opened
  return fd;
}

}  // namespace

TextLines::TextLines(TextLines&& other) noexcept { *this = std::move(other); }

TextLines& TextLines::operator=(TextLines&& other) noexcept {
  if (this != &other) {
    CloseText(*this);
    fd = other.fd;
    other.fd = -1;
    path = std::move(other.path);
    chunk = std::move(other.chunk);
    pos = other.pos;
    lfMayFollow = other.lfMayFollow;
    taken = other.taken;
  }
  return *this;
}

TextLines::~TextLines() { CloseText(*this); }


TextLines TextLinesFrom(std::string_view bytes) {
  // Read back from a file in memory, so that the bytes go through the same
  // chunks as those of a file on disk.
  TextLines text;
  int fd = ::memfd_create("text", MFD_CLOEXEC);
  if (fd >= 0 && WriteAll(fd, bytes) == 0 && ::lseek(fd, 0, SEEK_SET) == 0) {
    text.fd = fd;
    return text;
  }
  if (fd >= 0) ::close(fd);
  text.chunk.assign(bytes);
  CutAtEof(text);
  return text;
}

int OpenTextLines(const std::string& path, TextLines& out) {
  int code = 0;
  int fd = OpenRegularFile(path, O_RDONLY, false, code);
  if (fd < 0) return code;
  TextLines text;
  text.fd = fd;
  text.path = path;
  out = std::move(text);
  return 0;
}

bool TextAtEnd(TextLines& text) {
  TakePendingLf(text);
  return !Refill(text);
}

bool ReadTextLinePieces(TextLines& text, const std::function<void(std::string_view)>& piece) {
  if (TextAtEnd(text)) return false;
  while (Refill(text)) {
    std::string_view rest(text.chunk.data() + text.pos, text.chunk.size() - text.pos);
    std::size_t end = rest.find_first_of("\r\n");
    std::size_t length = end == std::string_view::npos ? rest.size() : end;
    if (length > 0) piece(rest.substr(0, length));
    text.pos += length;
    text.taken += length;
    if (end != std::string_view::npos) {
      text.lfMayFollow = rest[end] == '\r';
      ++text.pos;
      ++text.taken;
      break;
    }
  }
  return true;
}

std::string ReadTextLine(TextLines& text, std::size_t max) {
  std::string line;
  ReadTextLinePieces(text, [&](std::string_view bytes) {
    if (line.size() < max) line.append(bytes.substr(0, max - line.size()));
  });
  return line;
}

void SkipTextLines(TextLines& text, int n) {
  for (int i = 0; i < n; ++i) ReadTextLinePieces(text, [](std::string_view) {});
}

int AppendTextLines(const std::string& path, const std::vector<std::string>& lines) {
  int err = 0;
  int fd = OpenAppendFile(path, 1, err);
  if (fd < 0) return OpenErrorCode(path, err, true);
  std::string all;
  for (const std::string& line : lines) {
    all += line;
    all += "\r\n";
  }
  err = WriteAll(fd, all);
  const int closeErr = CloseFile(fd, false);
  if (err == 0) err = closeErr;
  return err == 0 ? 0 : IoErrorCode(err, true);
}

int OpenRecordFile(const std::string& path, RecordAccess access, int& fd) {
  int code = 0;
  const bool write = access == RecordAccess::ReadWrite;
  fd = OpenRegularFile(path, write ? O_RDWR : O_RDONLY, write, code);
  return fd < 0 ? code : 0;
}

int ReadRecordAt(int fd, std::int64_t index, std::size_t size, void* record) {
  if (index < 0) return FaultReadError;
  std::size_t got = 0;
  auto* out = static_cast<char*>(record);
  const off_t at = static_cast<off_t>(index) * static_cast<off_t>(size);
  while (got < size) {
    ssize_t n = ::pread(fd, out + got, size - got, at + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoErrorCode(errno);
    }
    if (n == 0) return FaultReadError;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

namespace {

// Writes bytes at an offset; the number written, with the errno value of the
// failure that stopped it short.
std::size_t WriteAt(int fd, const char* bytes, std::size_t size, off_t at, int& err) {
  err = 0;
  std::size_t put = 0;
  while (put < size) {
    ssize_t n = ::pwrite(fd, bytes + put, size - put, at + static_cast<off_t>(put));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    put += static_cast<std::size_t>(n);
  }
  return put;
}

}  // namespace

int WriteRecordAt(int fd, std::int64_t index, std::size_t size, const void* record, const void* was) {
  if (index < 0) return FaultReadError;
  const off_t at = static_cast<off_t>(index) * static_cast<off_t>(size);
  int err = 0;
  const std::size_t put = WriteAt(fd, static_cast<const char*>(record), size, at, err);
  if (err == 0) return 0;
  // The part that was written is within what the file takes: it takes the
  // old bytes again.
  int undoErr = 0;
  if (was != nullptr && put > 0) (void)WriteAt(fd, static_cast<const char*>(was), put, at, undoErr);
  return IoErrorCode(err, true);
}

int ReadFileRecord(const std::string& path, std::int64_t index, std::size_t size, void* record,
                   RecordAccess access) {
  int fd = -1;
  int code = OpenRecordFile(path, access, fd);
  if (code != 0) return code;
  code = ReadRecordAt(fd, index, size, record);
  ::close(fd);
  return code;
}

int WriteFileRecord(const std::string& path, std::int64_t index, std::size_t size, const void* record) {
  int code = 0;
  int fd = OpenRegularFile(path, O_WRONLY, true, code);
  if (fd < 0) return code;
  code = WriteRecordAt(fd, index, size, record, nullptr);
  if (code == 0 && ::fsync(fd) != 0) code = IoErrorCode(errno, true);
  if (::close(fd) != 0 && code == 0) code = IoErrorCode(errno, true);
  return code;
}

int ReadFileBlock(const std::string& path, std::size_t size, void* block) {
  return ReadFileRecord(path, 0, size, block);
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace doorkit

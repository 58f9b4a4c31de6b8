#include "platform/text_file.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_ops.h"
#include "platform/write_all.h"

namespace {

// Reads the whole file; 0 or an error code.
int ReadAll(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return OpenErrorCode(path, errno);
  out.clear();
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int code = IoErrorCode(errno);
      ::close(fd);
      return code;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return 0;
}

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
    default: return forWrite ? 101 : 100;
  }
}

int OpenErrorCode(const std::string& path, int err, bool forWrite) {
  if (err == ENOENT) {
    std::size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
      std::string dir = slash == 0 ? std::string("/") : path.substr(0, slash);
      struct stat st {};
      if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 3;
    }
  }
  return IoErrorCode(err, forWrite);
}

TextLines TextLinesFrom(std::string_view bytes, LineEnds ends) {
  TextLines text;
  std::size_t eof = bytes.find('\x1A');
  text.data.assign(bytes.substr(0, eof));
  text.ends = ends;
  return text;
}

int OpenTextLines(const std::string& path, LineEnds ends, TextLines& out) {
  std::string bytes;
  int code = ReadAll(path, bytes);
  if (code != 0) return code;
  out = TextLinesFrom(bytes, ends);
  return 0;
}

bool TextAtEnd(const TextLines& text) { return text.pos >= text.data.size(); }

std::string ReadTextLine(TextLines& text, std::size_t max) {
  const std::string& d = text.data;
  std::size_t start = text.pos;
  std::size_t end = start;
  if (text.ends == LineEnds::CarriageReturn) {
    while (end < d.size() && d[end] != '\r') ++end;
  } else {
    while (end < d.size() && d[end] != '\r' && d[end] != '\n') ++end;
  }
  std::size_t next = end;
  if (next < d.size()) {
    if (d[next] == '\r') {
      ++next;
      if (next < d.size() && d[next] == '\n') ++next;
    } else {
      ++next;  // a lone LF under the AnyBreak rule
    }
  }
  text.pos = next;
  std::size_t len = end - start;
  if (len > max) len = max;
  return d.substr(start < d.size() ? start : d.size(), len);
}

void SkipTextLines(TextLines& text, int n) {
  for (int i = 0; i < n; ++i) ReadTextLine(text, 0);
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

int ReplaceFileContents(const std::string& path, std::string_view contents) {
  std::string temp = path + ".new";
  struct stat old {};
  bool hadOld = ::stat(path.c_str(), &old) == 0;
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return OpenErrorCode(path, errno, true);
  if (hadOld) (void)::fchmod(fd, old.st_mode & 07777);
  int err = WriteAll(fd, contents);
  int code = err == 0 ? 0 : IoErrorCode(err, true);
  if (code == 0 && ::fsync(fd) != 0) code = IoErrorCode(errno, true);
  if (::close(fd) != 0 && code == 0) code = IoErrorCode(errno, true);
  if (code == 0 && ::rename(temp.c_str(), path.c_str()) != 0) code = IoErrorCode(errno, true);
  if (code != 0) ::unlink(temp.c_str());
  return code;
}

int ReadFileRecord(const std::string& path, std::int64_t index, std::size_t size, void* record,
                   RecordAccess access) {
  int fd = ::open(path.c_str(), (access == RecordAccess::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return OpenErrorCode(path, errno);
  int code = 0;
  if (index < 0) {
    code = 100;
  } else {
    std::size_t got = 0;
    auto* out = static_cast<char*>(record);
    off_t at = static_cast<off_t>(index) * static_cast<off_t>(size);
    while (got < size) {
      ssize_t n = ::pread(fd, out + got, size - got, at + static_cast<off_t>(got));
      if (n < 0) {
        if (errno == EINTR) continue;
        code = IoErrorCode(errno);
        break;
      }
      if (n == 0) {
        code = 100;
        break;
      }
      got += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  return code;
}

int WriteFileRecord(const std::string& path, std::int64_t index, std::size_t size, const void* record) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return OpenErrorCode(path, errno, true);
  int code = 0;
  if (index < 0) {
    code = 100;
  } else {
    const auto* in = static_cast<const char*>(record);
    off_t at = static_cast<off_t>(index) * static_cast<off_t>(size);
    std::size_t put = 0;
    while (put < size) {
      ssize_t n = ::pwrite(fd, in + put, size - put, at + static_cast<off_t>(put));
      if (n < 0) {
        if (errno == EINTR) continue;
        code = IoErrorCode(errno, true);
        break;
      }
      put += static_cast<std::size_t>(n);
    }
  }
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

// SPDX-License-Identifier: MIT
// Text files read line by line, text files written with CR LF, and files of
// fixed-size records. Operations return 0 or the fault code of the failure
// (platform/fault_codes.h: FaultFileNotFound, FaultPathNotFound,
// FaultAccessDenied, FaultReadError for a read past the end, FaultWriteError,
// ...); the caller decides whether a failure is a fault
// (platform/program_stop.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/platform/file_errors.h"

namespace doorkit {

// A text file read line by line. A line ends at CR, at LF or at a CR LF
// pair (one break); Ctrl-Z (26) ends the text; reading past the end gives
// empty lines. The file is read in chunks as the lines are taken, so that
// whatever its size or shape no more than one chunk and one cut line are held
// in memory. The record owns its descriptor; it can be moved, not copied.
struct TextLines {
  TextLines() = default;
  TextLines(TextLines&& other) noexcept;
  TextLines& operator=(TextLines&& other) noexcept;
  TextLines(const TextLines&) = delete;
  TextLines& operator=(const TextLines&) = delete;
  ~TextLines();

  int fd = -1;              // the file still being read; -1 once it is used up
  std::string path;         // for a fault while reading
  std::string chunk;        // bytes read and not yet taken
  std::size_t pos = 0;      // the next byte of chunk
  bool lfMayFollow = false; // the last line ended at a CR: a LF next belongs to it
  std::uint64_t taken = 0;  // bytes taken from the text so far
};

constexpr std::size_t kTextLineMax = 255;
constexpr std::size_t kUnlimitedLine = std::numeric_limits<std::size_t>::max();

// Opens the file at path for reading line by line. Only a regular file is
// read: the file is opened without waiting (a named pipe nobody writes does
// not hang the open) and anything else (a directory, a device, a named pipe,
// a socket) is refused with 5, access denied, and a refusal note saying what
// it is (TakeFileRefusal). 0 on success, else the error code.
int OpenTextLines(const std::string& path, TextLines& out);
// The same over bytes already in memory (tests, fuzzing).
TextLines TextLinesFrom(std::string_view bytes);
// True when no further line is in the text. A read error of the file is a
// fault with its I/O code here and in the readers below.
bool TextAtEnd(TextLines& text);
// The next line, cut to max characters; the rest of a longer line is skipped
// as it is read, never held.
std::string ReadTextLine(TextLines& text, std::size_t max = kTextLineMax);
// The next line handed over in pieces as it is read, whatever its length:
// piece is called with each run of the line's bytes (never for an empty
// line). False when the text was already at its end.
bool ReadTextLinePieces(TextLines& text, const std::function<void(std::string_view)>& piece);
// Reads and throws away n lines.
void SkipTextLines(TextLines& text, int n);



// Appends each line followed by CR LF; creates the file when missing.
int AppendTextLines(const std::string& path, const std::vector<std::string>& lines);

// Files of fixed-size records: record n starts at byte n * size.
// Reading a record at or past the end is 100; a missing file is 2; like a
// text file, only a regular file is opened (else 5, with a refusal note).
// A file that is read now and written back later is opened for reading and
// writing (RecordAccess::ReadWrite), so a file that cannot be written is
// found out at the read (5), not only at the write.
enum class RecordAccess { ReadOnly, ReadWrite };
int ReadFileRecord(const std::string& path, std::int64_t index, std::size_t size, void* record,
                   RecordAccess access = RecordAccess::ReadOnly);
// The record is flushed to the disk before the call returns.
int WriteFileRecord(const std::string& path, std::int64_t index, std::size_t size, const void* record);
// The same on a file held open: opened as ReadFileRecord opens it (the
// descriptor in fd), read and written at a record's place. A write cut short
// (a full disk, the file-size limit) puts the bytes it had written back to
// was, the record's bytes as they were, when given: the record is then as it
// was, and the error code tells why.
int OpenRecordFile(const std::string& path, RecordAccess access, int& fd);
int ReadRecordAt(int fd, std::int64_t index, std::size_t size, void* record);
int WriteRecordAt(int fd, std::int64_t index, std::size_t size, const void* record, const void* was);
// Reads the first size bytes of the file (one block); a shorter file is 100.
int ReadFileBlock(const std::string& path, std::size_t size, void* block);

// Returns true when something exists at path (a link is followed).
bool PathExists(const std::string& path);

}  // namespace doorkit

// Text files read line by line, text files written with CR LF, and files of
// fixed-size records. Operations return 0 or the I/O error code of the
// run-time layer (2 file not found, 3 path not found, 5 access denied,
// 100 read past end, 101 write error, ...); the caller decides whether a
// failure is a fault (platform/program_stop.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// Where a line ends. Drop files end a line at CR only (a LF right after it
// belongs to the same break; a lone LF is part of the line). Other text files
// end a line at CR, LF or CR LF.
enum class LineEnds { CarriageReturn, AnyBreak };

// A text file held whole in memory, read line by line. Ctrl-Z (26) ends the
// text; reading past the end gives empty lines.
struct TextLines {
  std::string data;
  std::size_t pos = 0;
  LineEnds ends = LineEnds::AnyBreak;
};

constexpr std::size_t kTextLineMax = 255;
constexpr std::size_t kUnlimitedLine = std::numeric_limits<std::size_t>::max();

// Reads the file at path. 0 on success, else the error code.
int OpenTextLines(const std::string& path, LineEnds ends, TextLines& out);
// The same over bytes already in memory (tests, fuzzing).
TextLines TextLinesFrom(std::string_view bytes, LineEnds ends);
// True when no further line is in the text.
bool TextAtEnd(const TextLines& text);
// The next line, cut to max characters; the rest of a longer line is skipped.
std::string ReadTextLine(TextLines& text, std::size_t max = kTextLineMax);
// Reads and throws away n lines.
void SkipTextLines(TextLines& text, int n);

// Maps an errno value to the run-time layer's code. forWrite picks 101 for
// errors that only a write can have (full disk); reads of a short file are 100.
int IoErrorCode(int err, bool forWrite = false);
// The same for a failed open of path: a missing directory on the way is
// "path not found" (3), a missing file in an existing directory is 2.
int OpenErrorCode(const std::string& path, int err, bool forWrite = false);

// Appends each line followed by CR LF; creates the file when missing.
int AppendTextLines(const std::string& path, const std::vector<std::string>& lines);

// Replaces the file's whole content: the bytes go to a new file beside it,
// which is flushed to disk and then renamed over the old one, so that a crash
// or a full disk leaves the old file whole.
int ReplaceFileContents(const std::string& path, std::string_view contents);

// Files of fixed-size records: record n starts at byte n * size.
// Reading a record at or past the end is 100; a missing file is 2.
// A file that is read now and written back later is opened for reading and
// writing (RecordAccess::ReadWrite), so a file that cannot be written is
// found out at the read (5), not only at the write.
enum class RecordAccess { ReadOnly, ReadWrite };
int ReadFileRecord(const std::string& path, std::int64_t index, std::size_t size, void* record,
                   RecordAccess access = RecordAccess::ReadOnly);
int WriteFileRecord(const std::string& path, std::int64_t index, std::size_t size, const void* record);
// Reads the first size bytes of the file (one block); a shorter file is 100.
int ReadFileBlock(const std::string& path, std::size_t size, void* block);

bool PathExists(const std::string& path);

// SPDX-License-Identifier: MIT
// The rules every reader of a drop file (and the control-file reader) shares:
// where a file is found, how it is opened and read line by line, how numbers
// are stored, how a caller's name is split, and the announcing messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/doorconfig/door_settings.h"
#include "doorkit/platform/text.h"
#include "doorkit/platform/text_file.h"

namespace doorkit {

// dropFilePath + name: the name as the reader spells it when that file
// exists, otherwise an entry of the directory that matches it ignoring case.
std::string DropFileLocation(std::string_view dropFilePath, std::string_view name);

// Opens a text file (lines end at CR, LF or CR LF). False when the file
// cannot be opened (missing, a bad path, no access, not a regular file: error
// codes below 100); an error while reading an opened file (codes 100 and up)
// is a fault that ends the program at once.
bool OpenTextChecked(const std::string& path, TextLines& out);

// Ends the program through DoorFatalError with failText and a line that
// names the file looked for (in dropFilePath) and why it could not be read.
[[noreturn]] void DropFileUnreadable(std::string_view failText, const std::string& path,
                                     std::string_view dropFilePath);

// The next line of a drop file, cut to 255 characters; past the end of the
// text every line reads as empty.
std::string DropLine(TextLines& text);
void SkipDropLines(TextLines& text, int count);

// A port number of two or three digits (COM10 and up on a multiport board)
// at the start of text, with nothing behind it but an optional ':' and
// blanks; false for anything else (a one-digit port is read by each reader's
// own rule).
bool MultiDigitPort(std::string_view text, std::uint8_t& port);

// A text turned into a number by the number conversion and stored in the
// width of T, keeping the low-order bits.
template <typename T>
T DropNumber(std::string_view text) {
  return static_cast<T>(ConvertNumber(text));
}

// True when the number conversion accepts the text as a number (so that a
// real 0 can be told from text that merely converts to 0).
bool IsNumberText(std::string_view text);

// Blank trimming as some readers' lines need it.
std::string_view WithoutTrailingBlanks(std::string_view text);
std::string_view WithoutLeadingBlanks(std::string_view text);

// Name splitting: characters are taken from left to right; the first blank
// (or NUL, with nulSplits) is dropped and marks that every further character
// belongs to the last name; further separators are dropped as well. Only the
// first `cut` characters of the text are used.
struct NameSplit {
  bool nulSplits = false;
  bool upperEach = false;
  std::size_t cut = std::string_view::npos;
};
struct SplitNames {
  std::string first;
  std::string last;
};
SplitNames SplitName(std::string_view text, NameSplit how = {});
// Stores a split name as the caller's FirstName and LastName (cut to 30).
void StoreCallerName(CallerDetails& caller, const SplitNames& names);
// The readers whose file has a yes/no ANSI line: GraphicsMode 3 and
// CallerAnsi 1 for yes, GraphicsMode 1 and CallerAnsi 0 for no.
void StoreAnsiOrPlain(CallerDetails& caller, bool ansi);

// A line on the local screen announcing what a reader does.
void DropMessage(std::string_view line);

}  // namespace doorkit

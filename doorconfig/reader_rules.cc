// SPDX-License-Identifier: MIT
#include "doorkit/doorconfig/reader_rules.h"

#include "doorkit/doorconfig/config_error.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/fault_codes.h"
#include "doorkit/platform/file_lookup.h"
#include "doorkit/platform/file_ops.h"
#include "doorkit/platform/program_path.h"
#include "doorkit/platform/program_stop.h"

namespace doorkit {

std::string DropFileLocation(std::string_view dropFilePath, std::string_view name) {
  return LookupFile(dropFilePath, name);
}

bool OpenTextChecked(const std::string& path, TextLines& out) {
  int code = OpenTextLines(path, out);
  if (code == 0) return true;
  // Codes below 100 are those of opening (missing file, path, handles,
  // access); from 100 on the file was there and reading it failed.
  if (code >= FaultReadError) RaiseFault(code, "reading " + path);
  // The port is not touched and nothing is shown here; the caller decides whether a file that did
  // not open ends the program.
  return false;
}

void DropFileUnreadable(std::string_view failText, const std::string& path, std::string_view dropFilePath) {
  std::string where = path + " " + WhyNotReadable(path);
  // With an empty dropFilePath the name is looked for in the current directory, so the message
  // spells that directory out.
  if (dropFilePath.empty()) where += " (no BBSDROP or /P names the directory: " + CurrentDirectory() + ")";
  DoorFatalError(failText, {where});
}

std::string DropLine(TextLines& text) { return ReadTextLine(text, kTextLineMax); }

// Moves the same position DropLine reads from, so a reader's skips and reads must add up to the
// line numbers of its file.
void SkipDropLines(TextLines& text, int count) { SkipTextLines(text, count); }

bool MultiDigitPort(std::string_view text, std::uint8_t& port) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // At most three digits also keeps value at 999 or less. On every false return port keeps what it
  // held.
  if (digits < 2 || digits > 3) return false;
  std::string_view rest = text.substr(digits);
  if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
  // "10:" followed by blanks passes, while "10:5" leaves "5" here and is refused.
  if (!WithoutTrailingBlanks(rest).empty()) return false;
  int value = 0;
  for (char c : text.substr(0, digits)) value = value * 10 + (c - '0');
  // Refused rather than narrowed: 256 would wrap to 0, which several readers take as a local
  // session.
  if (value > 255) return false;
  port = static_cast<std::uint8_t>(value);
  return true;
}

bool IsNumberText(std::string_view text) {
  if (ConvertNumber(text) != 0) return true;
  // The text converts to 0: it is a number only when it holds a digit and
  // stays one with a further digit behind it ("0", "-0", "$0", "000").
  bool digit = false;
  for (char c : text) digit = digit || (c >= '0' && c <= '9');
  // "0" is tried as "01", which converts to 1 and passes. Without the digit test an empty text
  // would be tried as "1" and pass too.
  return digit && ConvertNumber(std::string(text) + "1") != 0;
}

// The result points into the characters of text, so it must not outlive them. Only blanks go; tabs
// and NULs stay.
std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string_view WithoutLeadingBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

SplitNames SplitName(std::string_view text, NameSplit how) {
  SplitNames names;
  // The cut comes before the split, so separators count towards it.
  if (how.cut < text.size()) text = text.substr(0, how.cut);
  bool inLast = false;
  for (char c : text) {
    if (c == ' ' || (how.nulSplits && c == '\0')) {
      // Never set back: "ANNA VAN DYKE" gives ANNA and VANDYKE, and a leading blank leaves the
      // first name empty.
      inLast = true;
      continue;
    }
    if (how.upperEach) c = UpperCaseChar(c);
    (inLast ? names.last : names.first) += c;
  }
  return names;
}

void StoreCallerName(CallerDetails& caller, const SplitNames& names) {
  caller.FirstName = names.first;
  caller.LastName = names.last;
}

void StoreAnsiOrPlain(CallerDetails& caller, bool ansi) {
  caller.GraphicsMode = ansi ? GraphicsAnsi : GraphicsPlain;
  // Readers that set GraphicsMode themselves leave CallerAnsi as CallerDetailsFrom gave it.
  caller.CallerAnsi = ansi ? 1 : 0;
}

void DropMessage(std::string_view line) { ConsoleWriteLine(line); }

}  // namespace doorkit

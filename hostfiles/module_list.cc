#include "hostfiles/module_list.h"

#include "platform/file_lookup.h"
#include "platform/program_stop.h"
#include "platform/text_file.h"

namespace {

bool HoldsMark(const std::string& line) { return line.find(kModuleEntryMark) != std::string::npos; }

}  // namespace

std::string ModuleListPath(const std::string& setupDir) { return LookupFile(setupDir, "3rdparty.dat"); }

// Built without the 255-character cut of joined texts: a cut entry would name
// a program or a directory that does not exist.
std::string ModuleEntryCommand(const std::string& setupDir, const std::string& moduleDir) {
  return moduleDir + "/ZEZERAD * " + setupDir;
}

std::vector<std::string> ReadModuleList(const std::string& path) {
  TextLines text;
  CheckIo(OpenTextLines(path, LineEnds::AnyBreak, text));
  std::vector<std::string> lines;
  do {
    lines.push_back(ReadTextLine(text, kUnlimitedLine));
  } while (!TextAtEnd(text));
  return lines;
}

void WriteModuleList(const std::string& path, const std::vector<std::string>& lines) {
  std::string contents;
  for (const std::string& line : lines) {
    contents += line;
    contents += "\r\n";
  }
  CheckIo(ReplaceFileContents(path, contents));
}

bool InstallEntry(const std::string& setupDir, const std::string& moduleDir) {
  std::string path = ModuleListPath(setupDir);
  std::vector<std::string> lines = ReadModuleList(path);
  for (const std::string& line : lines)
    if (HoldsMark(line)) return true;
  lines.push_back(ModuleEntryCommand(setupDir, moduleDir));
  lines.emplace_back(kModuleEntryTitle);
  WriteModuleList(path, lines);
  return false;
}

bool RemoveEntry(const std::string& setupDir) {
  std::string path = ModuleListPath(setupDir);
  std::vector<std::string> lines = ReadModuleList(path);
  std::size_t last = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (HoldsMark(lines[i])) last = i;
  if (last == lines.size()) return false;
  std::size_t end = last + 2 < lines.size() ? last + 2 : lines.size();
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(last), lines.begin() + static_cast<std::ptrdiff_t>(end));
  WriteModuleList(path, lines);
  return true;
}

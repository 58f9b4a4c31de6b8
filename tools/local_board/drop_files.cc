// SPDX-License-Identifier: MIT
#include "drop_files.h"

#include <ctime>
#include <string_view>
#include <vector>

namespace board {
namespace {

// Each entry ends in CR LF, the last and the empty ones too, so an empty string still takes up a
// line and those after it keep their numbers.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

std::string Now(const char* format) {
  // Must hold the formatted text and its NUL, as strftime otherwise leaves the contents
  // unspecified; the formats used here give 8 and 5 characters.
  char text[32];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// The first name, for the alias.
std::string FirstWord(std::string_view name) { return std::string(name.substr(0, name.find(' '))); }

}  // namespace

std::string DoorSysText(const Caller& c) {
  const std::string baud = std::to_string(c.baud);
  const std::string today = Now("%m/%d/%y");
  return Lines({
      "COM1:", baud, "8", std::to_string(c.node), baud, "Y", "N", "Y", "Y",  // 1-9
      c.name, "Localhost", "000-000-0000", "000-000-0000",                 // 10-13
      "",  // 14, the password: never written out
      std::to_string(c.security), "1", today, std::to_string(c.minutes * 60), std::to_string(c.minutes),  // 15-19
      "GR", "24", "Y", "", "1", "12/31/99", "1", "Z", "0", "0", "0", "9999",  // 20-31
      "01/01/70", "/", "/", "Sysop", FirstWord(c.name), "00:00", "Y", "N", "Y", "7", "0",  // 32-42
      today, Now("%H:%M"), "00:00", "9999", "0", "0", "0", "", "0", "0",  // 43-52
  });
}

// The descriptor is written as a decimal number, which means the connection only to a process that
// has it open under that same number.
std::string Door32SysText(const Caller& c, int fd) {
  return Lines({"2", std::to_string(fd), std::to_string(c.baud), "ZEZERAD local board", "1", c.name,
                FirstWord(c.name), std::to_string(c.security), std::to_string(c.minutes), "1",
                std::to_string(c.node)});
}

}  // namespace board

// SPDX-License-Identifier: MIT
#include "doorkit/doorconfig/control_file.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "doorkit/doorconfig/config_error.h"
#include "doorkit/doorconfig/reader_rules.h"
#include "doorkit/platform/clock.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/file_lookup.h"
#include "doorkit/platform/file_ops.h"
#include "doorkit/platform/program_path.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/sysop_message.h"
#include "doorkit/platform/text.h"
#include "doorkit/platform/text_file.h"

namespace doorkit {

namespace {

constexpr std::size_t kWordMax = 80;
// Lines are read whole: a path keeps its full length. Beyond this no path
// can be opened anyway.
constexpr std::size_t kControlLineMax = 64 * 1024;

// One line of the control file taken apart: the keyword and the value upper
// case, the rest of the line after the keyword as written.
struct ControlLine {
  std::string keyword;
  std::string value;
  std::string third;  // the word after the value (PORTn's interrupt line)
  std::string rest;   // after the keyword: no blanks around it, no comment, full length
};

// The next blank-separated word from pos on; pos moves past it.
std::string_view NextWord(std::string_view line, std::size_t& pos) {
  while (pos < line.size() && line[pos] == ' ') ++pos;
  std::size_t start = pos;
  while (pos < line.size() && line[pos] != ' ') ++pos;
  return line.substr(start, pos - start);
}

std::string Cut(std::string_view text) { return std::string(text.substr(0, kWordMax)); }

// What is wrong with a line the door cannot take apart; empty when nothing.
// The line is taken apart into out as far as it can be.
std::string SplitControlLine(std::string_view line, ControlLine& out) {
  std::size_t pos = 0;
  out.keyword = UpperCase(Cut(NextWord(line, pos)));
  std::string_view after = WithoutLeadingBlanks(line.substr(pos));
  std::string_view rest = after;
  bool quoted = false;
  if (!after.empty() && after[0] == '"') {
    // A value in double quotes is taken as it stands, ";" and blanks
    // included; only blanks or a comment may follow it.
    const std::size_t close = after.find('"', 1);
    if (close == std::string_view::npos) return "the value's opening \" has no closing \"";
    rest = after.substr(1, close - 1);
    std::string_view behind = WithoutLeadingBlanks(after.substr(close + 1));
    if (!behind.empty() && behind[0] != ';') return "only a comment may follow the value's closing \"";
    quoted = true;
  } else {
    // A ";" after a blank starts a comment; one inside a word is part of it.
    for (std::size_t at = after.find(';'); at != std::string_view::npos; at = after.find(';', at + 1)) {
      if (at == 0 || after[at - 1] == ' ') {
        rest = WithoutTrailingBlanks(after.substr(0, at));
        break;
      }
    }
  }
  if (line.substr(0, pos).find('\t') != std::string_view::npos ||
      (!quoted && rest.find('\t') != std::string_view::npos))
    return "words are separated by blanks, and this line holds a tab";
  out.rest = std::string(rest);
  if (quoted) {
    out.value = UpperCase(Cut(rest));
    out.third.clear();
  } else {
    std::size_t at = 0;
    out.value = UpperCase(Cut(NextWord(rest, at)));
    out.third = UpperCase(Cut(NextWord(rest, at)));
  }
  return {};
}

bool IsComment(std::string_view line) {
  return (!line.empty() && line[0] == ';') || (line.size() > 1 && line[1] == ';');
}

// The control-file line being applied, for the message about a bad one.
struct LineInFile {
  std::string file;
  int number = 0;  // 0: not reading the file (a switch of the command line)
  std::string text;
};
LineInFile gLineInFile;

}  // namespace

void InvalidControlValue(const std::vector<std::string>& takes) {
  std::vector<std::string> cause;
  if (gLineInFile.number > 0) {
    std::string shown = gLineInFile.text;
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 0x20) c = '?';  // a tab, say: shown where it stands
    cause.push_back(gLineInFile.file + " line " + std::to_string(gLineInFile.number) + ": " + shown);
  }
  cause.insert(cause.end(), takes.begin(), takes.end());
  ReportConfigError("Invalid parameter", cause);
  StopProgram(0);
}

namespace {

struct BbsTypeName {
  std::string_view name;
  std::uint8_t type;
};
constexpr BbsTypeName kBbsTypes[] = {
    {"LOCAL", BbsLocal},   {"QUICK", BbsQuick},         {"PCB12", BbsPcb12},   {"WWIV", BbsWwiv},
    {"PCB15", BbsPcb15},   {"RBBS", BbsRbbs},           {"PHOENIX", BbsPhoenix}, {"DORINFO1", BbsDorinfo1},
    {"PCB14", BbsPcb14},   {"DOORSYS", BbsDoorSys},     {"SPITFIRE", BbsSpitfire}, {"2AM", Bbs2am},
    {"TRIBBS", BbsTribbs}, {"DOOR32", BbsDoor32},
};

void SetBbsType(DoorSettings& s, std::string_view value) {
  for (const BbsTypeName& t : kBbsTypes) {
    if (t.name == value) {
      s.BbsType = t.type;
      return;
    }
  }
  // Seven names a line, so that each line fits the screen.
  std::vector<std::string> takes = {"BBSTYPE takes one of:"};
  std::size_t i = 0;
  for (const BbsTypeName& t : kBbsTypes) {
    if (i++ % 7 == 0) takes.emplace_back(" ");
    takes.back() += " " + std::string(t.name);
  }
  InvalidControlValue(takes);
}

// INACTIVITY: 0 (off), or more than the 30 seconds of the warning.
constexpr std::int32_t kInactivityMin = 31;
constexpr std::int32_t kInactivityMax = 65535;
void SetInactivity(DoorSettings& s, std::string_view value) {
  const std::vector<std::string> takes = {"INACTIVITY takes 0 (off) or 31 to 65535 seconds"};
  if (!IsNumberText(value)) InvalidControlValue(takes);
  const std::int32_t seconds = ConvertNumber(value);
  if (seconds != 0 && (seconds < kInactivityMin || seconds > kInactivityMax)) InvalidControlValue(takes);
  s.InactivitySeconds = static_cast<std::uint16_t>(seconds);
}

// A keyword whose value is a path: a line that gives none (only blanks, or
// a comment at once) would otherwise name the root or the default.
const std::string& PathValue(const ControlLine& line, std::string_view takes) {
  if (line.rest.empty()) InvalidControlValue({line.keyword + " takes " + std::string(takes)});
  return line.rest;
}

// PORTn: the base address in hexadecimal without its "$", then the interrupt
// line in decimal.
PortAddress PortOfLine(const ControlLine& line) {
  return {static_cast<std::uint16_t>(ConvertNumber("$" + line.value)),
          static_cast<std::uint8_t>(ConvertNumber(line.third))};
}

// The keyword's number n of "PORTn" or "DEVICEn" (1 to last, written
// without leading zeros), else 0.
int NumberedKeyword(std::string_view keyword, std::string_view stem, int last) {
  if (keyword.size() <= stem.size() || keyword.size() > stem.size() + 2 || keyword.substr(0, stem.size()) != stem)
    return 0;
  std::string_view digits = keyword.substr(stem.size());
  if (digits[0] == '0') return 0;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n <= last ? n : 0;
}

void HandToHook(const ControlLine& line, ControlKeywordHook hook) {
  if (hook == nullptr) return;
  ControlFileLine own;
  own.Keyword = line.keyword;
  own.Value = line.value;
  own.Rest = line.rest;
  hook(own);
}

void ApplyLine(DoorSettings& s, const ControlLine& line, ControlKeywordHook hook) {
  const std::string& k = line.keyword;
  const std::string& v = line.value;
  if (k == "SYSOPFIRST") {
    s.SysopFirstName = Cut(line.rest);
  } else if (k == "SYSOPLAST") {
    s.SysopLastName = Cut(line.rest);
  } else if (k == "BBSNAME") {
    s.BbsName = Cut(line.rest);
  } else if (k == "BBSTYPE") {
    SetBbsType(s, v);
  } else if (k == "STATUS") {
    if (v == "ON") {
      s.StatusLine = 1;
    } else if (v == "OFF") {
      s.StatusLine = 0;
    } else {
      InvalidControlValue({"STATUS takes ON or OFF"});
    }
  } else if (k == "DIGI") {
    s.UseDigi = 1;
  } else if (k == "FOSSIL") {
    s.UseFossil = 1;
  } else if (k == "XFOSSIL") {
    s.UseFossil = 1;
    s.ExternalFossil = 1;
  } else if (k == "LOCKBAUD") {
    s.LockedBaud = ConvertNumber(v);
  } else if (int port = NumberedKeyword(k, "PORT", 4); port != 0) {
    s.PortAddresses[static_cast<std::size_t>(port - 1)] = PortOfLine(line);
  } else if (int device = NumberedKeyword(k, "DEVICE", static_cast<int>(kPortDevices)); device != 0) {
    // A device path keeps its case and its length; blanks behind it are not
    // part of it.
    s.PortDevice[static_cast<std::size_t>(device - 1)] = PathValue(line, "a device path");
  } else if (k == "STATFORE") {
    s.StatusFore = static_cast<std::uint8_t>(ConvertNumber(v));
  } else if (k == "STATBACK") {
    s.StatusBack = static_cast<std::uint8_t>(ConvertNumber(v));
  } else if (k == "MAXTIME") {
    s.MaxTime = static_cast<std::uint16_t>(ConvertNumber(v));
  } else if (k == "COLOR") {
    s.LocalColour = 1;
  } else if (k == "MONO") {
    s.LocalColour = 0;
  } else if (k == "COLOR1") {
    s.OneMeansAnsi = 1;
  } else if (k == "COMPORT") {
    s.ComPort = static_cast<std::uint8_t>(ConvertNumber(v));
  } else if (k == "PAUSECODE") {
    s.PauseCode = Cut(line.rest);
  } else if (k == "BBSDROP") {
    // The directory as written, with a separator always added.
    s.DropFilePath = PathValue(line, "a directory") + "/";
  } else if (k == "UTF8") {
    s.CallerUtf8 = 1;
  } else if (k == "INACTIVITY") {
    SetInactivity(s, v);
  } else if (k == "SYSOPTERMINAL") {
    s.SysopTerminal = 1;
  } else {
    HandToHook(line, hook);
  }
}

// A parameter that starts with "/" may be a path rather than a switch: the
// program's own parameters include directories, which on this system start
// with "/" as well. It is a path when it names something that exists, or
// when a further "/" follows in a parameter that is not /P (whose value is a
// directory itself).
bool IsPathParameter(std::string_view parameter) {
  if (PathExists(std::string(parameter))) return true;
  char letter = UpperCaseChar(parameter[1]);
  return letter != 'P' && parameter.find('/', 1) != std::string_view::npos;
}

void ApplySwitch(DoorSettings& s, std::string_view parameter) {
  std::string upper = UpperCase(parameter);
  std::string value = upper.substr(2);
  switch (upper[1]) {
    case 'B': s.LockedBaud = ConvertNumber(value); break;
    case 'C': s.ComPort = static_cast<std::uint8_t>(ConvertNumber(value)); break;
    case 'F':
    case 'H': s.CmdLineDropMode = 2; break;
    case 'L': s.CmdLineDropMode = 0; break;
    case 'M': s.ControlFileSuffix = value.substr(0, 2); break;
    case 'N': s.NodeNumber = static_cast<std::uint8_t>(ConvertNumber(value)); break;
    case 'P': {
      // The directory as written, with a separator unless it has one.
      std::string dir(parameter.substr(2));
      if (dir.empty() || dir.back() != '/') dir += '/';
      s.DropFilePath = dir;
      break;
    }
    case 'R': s.RipSwitch = 4; break;
    case 'U': s.CallerUtf8 = 1; break;
    case 'V': s.LocalScreenOff = 1; break;
    case 'W': s.NetworkSlice = 1; break;
    default: break;  // not the door's switch
  }
}

// Opens the control file, or else kestra.ctl; false when neither opens.
// opened: the path of the one read.
bool OpenControlFile(const std::string& path, TextLines& text, std::string& opened) {
  opened = LookupPath(path);
  if (OpenTextChecked(opened, text)) return true;
  opened = LookupFile("", "kestra.ctl");
  return OpenTextChecked(opened, text);
}

}  // namespace

void ParseDoorSwitches(DoorSettings& settings) {
  settings.CmdLineDropMode = 1;
  settings.DropFilePath.clear();
  settings.ControlFileSuffix.Clear();
  for (int i = 1; i <= DoorArgumentCount(); ++i) {
    std::string_view parameter = DoorArgument(i);
    if (parameter.size() < 2 || parameter[0] != '/' || IsPathParameter(parameter)) continue;
    ApplySwitch(settings, parameter);
  }
}

std::string ControlFilePathWithSuffix(std::string_view path, std::string_view suffix) {
  if (suffix.empty()) return std::string(path);
  std::size_t slash = path.rfind('/');
  std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  std::size_t dot = path.rfind('.');
  std::size_t extStart = (dot == std::string_view::npos || dot < nameStart) ? path.size() : dot;
  return std::string(path.substr(0, extStart)) + std::string(suffix) + std::string(path.substr(extStart));
}

DoorSettings ReadControlText(TextLines& text, std::string_view fileName, DoorSettings settings,
                             ControlKeywordHook doorKeywords) {
  gLineInFile = {std::string(fileName), 0, {}};
  while (!TextAtEnd(text)) {
    std::string raw = ReadTextLine(text, kControlLineMax);
    ++gLineInFile.number;
    if (IsComment(raw)) continue;
    std::string_view line = WithoutTrailingBlanks(WithoutLeadingBlanks(raw));
    if (line.empty()) continue;
    gLineInFile.text = std::string(line);
    ControlLine split;
    if (std::string wrong = SplitControlLine(line, split); !wrong.empty()) InvalidControlValue({wrong});
    ApplyLine(settings, split, doorKeywords);
  }
  gLineInFile = {};
  if (settings.CmdLineDropMode == 0) settings.BbsType = BbsLocal;
  if (settings.CmdLineDropMode == 2) settings.BbsType = BbsMaintenance;
  return settings;
}

DoorSettings ReadControlFile(std::string_view path, ControlKeywordHook doorKeywords) {
  DoorSettings settings;
  ParseDoorSwitches(settings);
  std::string fullPath = ControlFilePathWithSuffix(path, settings.ControlFileSuffix.view());

  TextLines text;
  std::string opened;
  if (!OpenControlFile(fullPath, text, opened)) {
    const std::string fallback = LookupFile("", "kestra.ctl");
    ReportConfigError("Configuration file, " + fullPath + ", is missing!",
                      {LookupPath(fullPath) + " " + WhyNotReadable(LookupPath(fullPath)) + ", and " + fallback +
                           " in " + CurrentDirectory() + " " + WhyNotReadable(fallback)});
    StopProgram(0);
  }
  settings = ReadControlText(text, opened, std::move(settings), doorKeywords);
  ConsoleWriteLine(settings.DropFilePath);
  return settings;
}

}  // namespace doorkit

// SPDX-License-Identifier: MIT
#include "doorkit/doorconfig/drop_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "doorkit/doorconfig/drop_readers.h"
#include "doorkit/doorconfig/reader_rules.h"
#include "doorkit/platform/fault_codes.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/text.h"
#include "doorkit/platform/text_file.h"

namespace doorkit {

namespace {

using TextReader = CallerDetails (*)(TextLines&, const DoorSettings&);
using RecordReader = CallerDetails (*)(std::string_view, const DoorSettings&, const std::string&);

// A drop file as the settings' BbsType names it: its name, the lines that
// announce its reading, what the sysop is told when it cannot be read, and
// its reader (of text, or of a record).
struct DropKind {
  std::string name;
  std::vector<std::string> announce;
  std::string failText;
  TextReader text = nullptr;
  RecordReader record = nullptr;
};

// The drop file of the settings' BbsType; none for a logon without a file
// or a kind with no reader.
std::optional<DropKind> KindOf(const DoorSettings& s) {
  switch (s.BbsType) {
    case BbsQuick:
    case BbsRbbs:
    case BbsDorinfo1: {
      const std::string name = DorinfoName(s);
      return DropKind{name, {}, "Can't open " + name, ReadDorinfo};
    }
    case BbsPcb12: return DropKind{"PCBOARD.SYS", {}, "Can't read system file PCBOARD.SYS", nullptr, ReadPcboardOld};
    case BbsWwiv: return DropKind{"chain.txt", {"Opening file \"Chain.txt\""}, "Error in opening \"Chain.txt\"", ReadChainTxt};
    case BbsPcb15:
    case BbsPcb14:
      return DropKind{"PCBoard.Sys", {}, "... Unable to open pcboard.sys file...", nullptr, ReadPcboardLater};
    case BbsPhoenix: return DropKind{"info.bbs", {"Opening file \"info.bbs\""}, "Error in opening \"info.bbs\"", ReadInfoBbs};
    case BbsDoorSys:
      return DropKind{"DOOR.SYS", {s.DropFilePath, "Opening \"DOOR.SYS\"."}, "Cannot load DOOR.SYS", ReadDoorSys};
    case BbsSpitfire:
      return DropKind{"SFDOORS.DAT", {"Opening \"SFDOORS.DAT\"."}, "Cannot load SFDOORS.DAT", ReadSfdoorsDat};
    case Bbs2am: return DropKind{"JUMPER.DAT", {"Opening JUMPER.DAT"}, "Cannot open JUMPER.DAT", ReadJumperDat};
    case BbsTribbs: return DropKind{"TRIBBS.SYS", {"Opening TRIBBS.SYS"}, "Cannot open TRIBBS.SYS", ReadTribbsSys};
    case BbsDoor32: return DropKind{"DOOR32.SYS", {"Opening DOOR32.SYS"}, "Cannot open DOOR32.SYS", ReadDoor32Sys};
    default: return std::nullopt;
  }
}

// What every reader's result gets: the names in capitals, CallerAnsi from
// the graphics, the minutes capped.
CallerDetails Normalised(CallerDetails caller, const DoorSettings& settings) {
  caller.FirstName = UpperCase(caller.FirstName.view());
  caller.LastName = UpperCase(caller.LastName.view());
  caller.CallerAnsi = caller.GraphicsMode >= GraphicsAnsi ? 1 : 0;
  // Signed minutes against the unsigned cap: a negative allowance stays.
  if (static_cast<std::int32_t>(caller.MinutesAllowed) > static_cast<std::int32_t>(settings.MaxTime))
    caller.MinutesAllowed = static_cast<std::int16_t>(settings.MaxTime);
  return caller;
}

// The logons without a file, and a kind with no reader (the fields keep
// what the settings give).
std::optional<CallerDetails> WithoutFile(const DoorSettings& settings) {
  switch (settings.BbsType) {
    case BbsMaintenance: return MaintenanceIdentity(settings);
    case BbsLocal: return LocalLogon(settings);
    default: break;
  }
  if (!KindOf(settings)) return CallerDetailsFrom(settings);
  return std::nullopt;
}

}  // namespace

CallerDetails ReadDropFile(const DoorSettings& settings) {
  if (std::optional<CallerDetails> caller = WithoutFile(settings)) return Normalised(*caller, settings);
  const DropKind kind = *KindOf(settings);
  for (const std::string& line : kind.announce) DropMessage(line);
  const std::string path = DropFileLocation(settings.DropFilePath, kind.name);
  if (kind.record != nullptr) {
    std::string record(kPcboardRecordSize, '\0');
    const int code = ReadFileBlock(path, record.size(), record.data());
    if (code >= FaultReadError) RaiseFault(code, "reading " + path);
    if (code != 0) DropFileUnreadable(kind.failText, path, settings.DropFilePath);
    return Normalised(kind.record(record, settings, path), settings);
  }
  TextLines text;
  if (!OpenTextChecked(path, text)) DropFileUnreadable(kind.failText, path, settings.DropFilePath);
  return Normalised(kind.text(text, settings), settings);
}

CallerDetails ReadDropFileBytes(std::string_view bytes, const DoorSettings& settings) {
  if (std::optional<CallerDetails> caller = WithoutFile(settings)) return Normalised(*caller, settings);
  const DropKind kind = *KindOf(settings);
  const std::string path = settings.DropFilePath + kind.name;  // for the messages only
  if (kind.record != nullptr) return Normalised(kind.record(bytes, settings, path), settings);
  TextLines text = TextLinesFrom(bytes);
  return Normalised(kind.text(text, settings), settings);
}

}  // namespace doorkit

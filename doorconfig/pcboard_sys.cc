// SPDX-License-Identifier: MIT
// PCBOARD.SYS, a binary record of 128 bytes at the start of the file, in its
// old layout (PCB12) and its later one (PCB14, PCB15).
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "doorkit/doorconfig/drop_readers.h"
#include "doorkit/doorconfig/reader_rules.h"
#include "doorkit/platform/fault_codes.h"
#include "doorkit/platform/program_stop.h"

namespace doorkit {

namespace {

using Record = std::array<unsigned char, kPcboardRecordSize>;

// The record's bytes, or a fault: fewer than the record holds is a read past
// the end of the file.
Record TakeRecord(std::string_view bytes, const std::string& path) {
  if (bytes.size() < kPcboardRecordSize) RaiseFault(FaultReadError, "reading " + path);
  Record record{};
  for (std::size_t i = 0; i < kPcboardRecordSize; ++i) record[i] = static_cast<unsigned char>(bytes[i]);
  return record;
}

std::string Field(const Record& record, std::size_t offset, std::size_t length) {
  return std::string(reinterpret_cast<const char*>(record.data()) + offset, length);
}

bool BlankOrNul(char c) { return c == ' ' || c == '\0'; }

// Leading, then trailing blanks and NULs removed, one character always kept.
std::string TrimName(std::string name) {
  while (name.size() > 1 && BlankOrNul(name.front())) name.erase(0, 1);
  while (name.size() > 1 && BlankOrNul(name.back())) name.pop_back();
  return name;
}

// The minutes left of the old layout: (T76 - (T80 - T72)) / 60 from the whole
// parts of the three times, rounded half to even, at most 255. A negative
// result (the times give more than the caller had) leaves no minutes.
std::int16_t OldLayoutMinutes(const Record& record) {
  double t72 = std::trunc(MbfSingleToDouble(&record[72]));
  double t76 = std::trunc(MbfSingleToDouble(&record[76]));
  double t80 = std::trunc(MbfSingleToDouble(&record[80]));
  double minutes = RoundHalfEven((t76 - (t80 - t72)) / 60.0);
  if (!(minutes > 0)) return 0;
  if (minutes > 255) return 255;
  return static_cast<std::int16_t>(minutes);
}

std::int32_t OldLayoutSpeed(char first, char second) {
  std::int32_t speed = 300;
  if (first == '1' && second == '2') speed = 1200;
  if (first == '2') speed = 2400;
  if (first == '4') speed = 4800;
  if (first == '9') speed = 9600;
  if (first == '1' && second == '9') speed = 19200;
  return speed;
}

}  // namespace

double MbfSingleToDouble(const unsigned char bytes[4]) {
  int exponent = bytes[3];
  if (exponent == 0) return 0.0;
  std::uint32_t mantissa = (static_cast<std::uint32_t>(bytes[2] & 0x7F) << 16) |
                           (static_cast<std::uint32_t>(bytes[1]) << 8) | bytes[0];
  double value = std::ldexp(1.0 + std::ldexp(static_cast<double>(mantissa), -23), exponent - 129);
  return (bytes[2] & 0x80) != 0 ? -value : value;
}

double RoundHalfEven(double value) {
  double lower = std::floor(value);
  double fraction = value - lower;
  if (fraction > 0.5) return lower + 1;
  if (fraction < 0.5) return lower;
  return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

CallerDetails ReadPcboardOld(std::string_view bytes, const DoorSettings& settings, const std::string& path) {
  CallerDetails caller = CallerDetailsFrom(settings);
  caller.SecurityLevel = 0;
  caller.LocalMode = 0;
  const Record record = TakeRecord(bytes, path);

  StoreCallerName(caller, SplitName(Field(record, 14, 25), NameSplit{.nulSplits = true}));
  char first = static_cast<char>(record[10]);
  caller.CallerBaud = OldLayoutSpeed(first, static_cast<char>(record[11]));
  if (first == 'L') caller.LocalMode = 1;
  caller.GraphicsMode = record[57] == '0' ? GraphicsPlain : GraphicsAnsi;
  caller.MinutesAllowed = OldLayoutMinutes(record);
  caller.FirstName = UpperCase(caller.FirstName.view());
  caller.LastName = UpperCase(caller.LastName.view());
  return caller;
}

CallerDetails ReadPcboardLater(std::string_view bytes, const DoorSettings& settings, const std::string& path) {
  CallerDetails caller = CallerDetailsFrom(settings);
  const Record record = TakeRecord(bytes, path);

  std::string first = Field(record, 25, 15);
  std::string full = Field(record, 84, 25);
  std::size_t blank = full.find(' ');
  std::string last = blank == std::string::npos ? full : full.substr(blank + 1);

  auto port = DropNumber<std::uint8_t>(Field(record, 125, 1));
  auto speed = DropNumber<std::int32_t>(WithoutTrailingBlanks(Field(record, 13, 5)));
  if (Field(record, 18, 5) == "Local") speed = 0;
  if (speed == 0) port = 0;

  // "Y" is ANSI; "N", "7" and any other character plain text.
  std::uint8_t graphics = record[11] == 'Y' ? 2 : 0;
  if (settings.BbsType == BbsPcb15 && (record[127] & 0x02) != 0) graphics = 4;
  auto minutes = static_cast<std::int16_t>(record[109] | (record[110] << 8));

  caller.FirstName = UpperCase(TrimName(first));
  caller.LastName = UpperCase(TrimName(last));
  caller.ComPort = port;
  caller.CallerBaud = speed;
  caller.GraphicsMode = static_cast<std::uint8_t>(graphics + 1);
  caller.MinutesAllowed = minutes;
  caller.SecurityLevel = 50;
  caller.LocalMode = (caller.CallerBaud == 0 || caller.ComPort == 0) ? 1 : 0;
  return caller;
}

}  // namespace doorkit

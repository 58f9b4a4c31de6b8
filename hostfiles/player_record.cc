// SPDX-License-Identifier: MIT
#include "hostfiles/player_record.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "doorkit/platform/fault_codes.h"
#include "doorkit/platform/file_lookup.h"
#include "doorkit/platform/file_ops.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/text_file.h"
#include "doorkit/platform/write_as_owner.h"

using namespace doorkit;

namespace {

// Offsets inside the 236-byte record; the fields are packed, with no alignment.
constexpr std::size_t kWeaponNumberAt = 80;
constexpr std::size_t kWeaponNameAt = 82;  // length byte, then 20 characters
constexpr std::size_t kWeaponNameMax = 20;
// One past the last name byte: 82 + 1 + 20 = 103. With the number at 80 and 81 directly before the
// length byte, the weapon is one unbroken run of 23 bytes, which the whole-field compare and copy
// rely on.
constexpr std::size_t kWeaponFieldEnd = kWeaponNameAt + 1 + kWeaponNameMax;
constexpr std::size_t kGoldAt = 109;
constexpr std::size_t kStrengthAt = 119;
constexpr std::size_t kSexAt = 162;

// Puts the value together byte by byte, low byte first, so it works at odd offsets such as 109 and
// whatever the host's byte order: the bytes 34 12 (hex) give 0x1234.
std::uint16_t Load16(const PlayerRecord& r, std::size_t at) {
  return static_cast<std::uint16_t>(r.bytes[at] | (r.bytes[at + 1] << 8));
}

void Store16(PlayerRecord& r, std::size_t at, std::uint16_t v) {
  r.bytes[at] = static_cast<std::uint8_t>(v & 0xFF);
  r.bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

std::int16_t WeaponNumber(const PlayerRecord& r) { return static_cast<std::int16_t>(Load16(r, kWeaponNumberAt)); }

void SetWeaponNumber(PlayerRecord& r, std::int16_t value) {
  Store16(r, kWeaponNumberAt, static_cast<std::uint16_t>(value));
}

std::string WeaponName(const PlayerRecord& r) {
  std::size_t n = r.bytes[kWeaponNameAt];
  if (n > kWeaponNameMax) n = kWeaponNameMax;  // a damaged length byte reads no further than the field
  return std::string(reinterpret_cast<const char*>(&r.bytes[kWeaponNameAt + 1]), n);
}

// Only the length byte marks where the name ends: storing "Axe" over "Sword" leaves "Axerd" in the
// field with length 3, and WeaponName returns "Axe".
void SetWeaponName(PlayerRecord& r, std::string_view name) {
  std::size_t n = name.size() < kWeaponNameMax ? name.size() : kWeaponNameMax;
  std::memcpy(&r.bytes[kWeaponNameAt + 1], name.data(), n);
  r.bytes[kWeaponNameAt] = static_cast<std::uint8_t>(n);
}

// Looser than SameWeaponField: two records whose names differ only in leftover bytes behind the
// length are the same weapon here but not the same field.
bool SameWeapon(const PlayerRecord& a, const PlayerRecord& b) {
  return WeaponNumber(a) == WeaponNumber(b) && WeaponName(a) == WeaponName(b);
}

bool SameWeaponField(const PlayerRecord& a, const PlayerRecord& b) {
  return std::memcmp(&a.bytes[kWeaponNumberAt], &b.bytes[kWeaponNumberAt], kWeaponFieldEnd - kWeaponNumberAt) == 0;
}

void CopyWeaponField(const PlayerRecord& from, PlayerRecord& to) {
  std::memcpy(&to.bytes[kWeaponNumberAt], &from.bytes[kWeaponNumberAt], kWeaponFieldEnd - kWeaponNumberAt);
}

// Joins two 16-bit halves, the low one at 109 and the high one at 111: 70000 is stored as 4464 and
// 1, since 1 * 65536 + 4464 = 70000. The shift is done unsigned, so a high half with its top bit
// set yields a negative amount without shifting into a sign bit.
std::int32_t Gold(const PlayerRecord& r) {
  std::uint32_t v = static_cast<std::uint32_t>(Load16(r, kGoldAt)) |
                    (static_cast<std::uint32_t>(Load16(r, kGoldAt + 2)) << 16);
  return static_cast<std::int32_t>(v);
}

void SetGold(PlayerRecord& r, std::int32_t value) {
  auto v = static_cast<std::uint32_t>(value);
  Store16(r, kGoldAt, static_cast<std::uint16_t>(v & 0xFFFF));
  Store16(r, kGoldAt + 2, static_cast<std::uint16_t>(v >> 16));
}

std::int16_t Strength(const PlayerRecord& r) { return static_cast<std::int16_t>(Load16(r, kStrengthAt)); }

void SetStrength(PlayerRecord& r, std::int16_t value) { Store16(r, kStrengthAt, static_cast<std::uint16_t>(value)); }

std::uint8_t Sex(const PlayerRecord& r) { return r.bytes[kSexAt]; }

namespace {

std::string RecordText(std::int16_t recordNumber, const std::string& file) {
  return "record " + std::to_string(recordNumber) + " of " + file;
}

}  // namespace

void OpenPlayerFile(const std::string& path, HeldPlayerFile& file) {
  // A file still held from an earlier open is closed first; otherwise its descriptor would be lost
  // when fd is overwritten.
  ClosePlayerFile(file);
  file.path = LookupPath(path);
  int fd = -1;
  const int code = OpenRecordFile(file.path, RecordAccess::ReadWrite, fd);
  if (code == FaultAccessDenied) {
    // The refusal has to be noted before CheckIo, because the fault raised there stops the
    // program.
    if (std::string refused = RefusedAsOwner(file.path); !refused.empty()) NoteFileRefusal(refused);
  }
  CheckIo(code, "opening " + file.path + " for reading and writing back");
  file.fd = fd;
}

void ClosePlayerFile(HeldPlayerFile& file) {
  if (file.fd >= 0) ::close(file.fd);
  // Back to -1, so a second close does nothing and cannot hit a descriptor number that has since
  // been reused. The path stays, as callers still name the file in their fault text after closing
  // it.
  file.fd = -1;
}

void ReadPlayerRecord(const HeldPlayerFile& file, std::int16_t recordNumber, PlayerRecord& into) {
  // Read into a local record first, so that a failed read leaves the caller's record as it was.
  PlayerRecord read;
  CheckIo(ReadRecordAt(file.fd, recordNumber, kPlayerRecordSize, read.bytes.data()),
          "reading " + RecordText(recordNumber, file.path) + " (opened for writing back)");
  into = read;
}

std::string WhyNotWriteBack(const HeldPlayerFile& file, std::int16_t recordNumber) {
  struct stat held {}, now {};
  if (::fstat(file.fd, &held) != 0) return "cannot be looked at: " + SystemErrorText(errno);
  if (::stat(file.path.c_str(), &now) != 0) {
    if (errno == ENOENT) return "was removed or renamed";
    return "cannot be looked at: " + SystemErrorText(errno);
  }
  // An inode number is unique only within its device, so both are compared. The open descriptor
  // keeps the old inode in use, so a replacement on the same device cannot have been given its
  // number.
  if (now.st_dev != held.st_dev || now.st_ino != held.st_ino) {
    if (!S_ISREG(now.st_mode)) return std::string("was replaced: it is ") + FileKindText(now.st_mode) + " now";
    return "was replaced by another file";
  }
  // Whole records only, since the division drops a partial one at the end: 500 bytes hold 2
  // records, so record 1 passes and record 2 is refused.
  const auto records = static_cast<long long>(held.st_size) / static_cast<long long>(kPlayerRecordSize);
  if (recordNumber < 0 || recordNumber >= records)
    return "holds " + std::to_string(records) + (records == 1 ? " record" : " records") + " now";
  return "";
}

int WritePlayerRecordOver(const HeldPlayerFile& file, std::int16_t recordNumber, const PlayerRecord& now,
                          const PlayerRecord& was) {
  return WriteRecordAt(file.fd, recordNumber, kPlayerRecordSize, now.bytes.data(), was.bytes.data());
}

// A write that returned 0 may still be only in the system's cache; an error in bringing it to the
// disk can first show up here.
int FlushPlayerFile(const HeldPlayerFile& file) { return ::fsync(file.fd) == 0 ? 0 : IoErrorCode(errno, true); }

// The path's versions close the file before a fault stops the program.
void ReadPlayerRecord(const std::string& path, std::int16_t recordNumber, PlayerRecord& into) {
  HeldPlayerFile file;
  OpenPlayerFile(path, file);
  PlayerRecord read;
  const int code = ReadRecordAt(file.fd, recordNumber, kPlayerRecordSize, read.bytes.data());
  ClosePlayerFile(file);
  CheckIo(code, "reading " + RecordText(recordNumber, file.path));
  into = read;
}

void WritePlayerRecord(const std::string& path, std::int16_t recordNumber, const PlayerRecord& from) {
  HeldPlayerFile file;
  OpenPlayerFile(path, file);
  // The record must still be there: a write at or past the end would grow
  // KESH's file with a record it never made (and a gap of zeros before it).
  PlayerRecord present;
  // The bytes read here serve twice: they prove that the record exists, and they are what
  // WritePlayerRecordOver puts back if its write is cut short.
  int code = ReadRecordAt(file.fd, recordNumber, kPlayerRecordSize, present.bytes.data());
  // Worded before code is overwritten by the write's result, so the fault names the step that
  // failed: a failed read says "reading", anything later "writing".
  const std::string doing = (code == 0 ? "writing " : "reading ") + RecordText(recordNumber, file.path);
  if (code == 0) code = WritePlayerRecordOver(file, recordNumber, from, present);
  ClosePlayerFile(file);
  CheckIo(code, doing);
}

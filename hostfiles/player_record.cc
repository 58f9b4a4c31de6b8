#include "hostfiles/player_record.h"

#include <cstring>

#include "platform/file_lookup.h"
#include "platform/program_stop.h"
#include "platform/text_file.h"

namespace {

// Offsets inside the 236-byte record; the fields are packed, with no alignment.
constexpr std::size_t kWeaponNumberAt = 80;
constexpr std::size_t kWeaponNameAt = 82;  // length byte, then 20 characters
constexpr std::size_t kWeaponNameMax = 20;
constexpr std::size_t kGoldAt = 109;
constexpr std::size_t kStrengthAt = 119;
constexpr std::size_t kSexAt = 162;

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

void SetWeaponName(PlayerRecord& r, std::string_view name) {
  std::size_t n = name.size() < kWeaponNameMax ? name.size() : kWeaponNameMax;
  std::memcpy(&r.bytes[kWeaponNameAt + 1], name.data(), n);
  r.bytes[kWeaponNameAt] = static_cast<std::uint8_t>(n);
}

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

void ReadPlayerRecord(const std::string& path, std::int16_t recordNumber, PlayerRecord& into) {
  PlayerRecord read;
  // Opened for reading and writing, as the write-back will: a player file
  // that cannot be written ends the visit before it starts, rather than
  // losing what the player buys.
  const std::string file = LookupPath(path);
  CheckIo(ReadFileRecord(file, recordNumber, kPlayerRecordSize, read.bytes.data(), RecordAccess::ReadWrite),
          "reading record " + std::to_string(recordNumber) + " of " + file + " (opened for writing back)");
  into = read;
}

void WritePlayerRecord(const std::string& path, std::int16_t recordNumber, const PlayerRecord& from) {
  std::string file = LookupPath(path);
  // The record must still be there: a write at or past the end would grow
  // KESH's file with a record it never made (and a gap of zeros before it).
  PlayerRecord present;
  const std::string record = "record " + std::to_string(recordNumber) + " of " + file;
  CheckIo(ReadFileRecord(file, recordNumber, kPlayerRecordSize, present.bytes.data()), "reading " + record);
  CheckIo(WriteFileRecord(file, recordNumber, kPlayerRecordSize, from.bytes.data(), false), "writing " + record);
}

void FlushPlayerFile(const std::string& path) {
  const std::string file = LookupPath(path);
  CheckIo(FlushFileToDisk(file), "flushing " + file + " to the disk");
}

// KESH's player.dat: records of 236 bytes, little-endian, no header.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::size_t kPlayerRecordSize = 236;

// The whole record as bytes; the five fields the module uses are read and
// stored at their offsets, every other byte is carried through.
struct PlayerRecord {
  std::array<std::uint8_t, kPlayerRecordSize> bytes{};
};

std::int16_t WeaponNumber(const PlayerRecord& r);
void SetWeaponNumber(PlayerRecord& r, std::int16_t value);
std::string WeaponName(const PlayerRecord& r);
// Keeps at most 20 characters; bytes behind the new length stay as they were.
void SetWeaponName(PlayerRecord& r, std::string_view name);
std::int32_t Gold(const PlayerRecord& r);
void SetGold(PlayerRecord& r, std::int32_t value);
std::int16_t Strength(const PlayerRecord& r);
void SetStrength(PlayerRecord& r, std::int16_t value);
std::uint8_t Sex(const PlayerRecord& r);

// Read and write one record at recordNumber in the file at path (the module
// passes HostDir + "player.dat", RecordNumber and CurrentPlayer); a failure is
// a fault (2 missing file, 100 record at or past the end).
void ReadPlayerRecord(const std::string& path, std::int16_t recordNumber, PlayerRecord& into);
void WritePlayerRecord(const std::string& path, std::int16_t recordNumber, const PlayerRecord& from);
// The record written reaches the disk here: the write-back flushes the file
// after it has given the lock back, so that no other node waits for the
// disk. A failure is a fault, as a failed write is.
void FlushPlayerFile(const std::string& path);

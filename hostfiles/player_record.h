// SPDX-License-Identifier: MIT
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
// The weapon as the game sees it: the same number and the same name within
// its length.
bool SameWeapon(const PlayerRecord& a, const PlayerRecord& b);
// The weapon's bytes (the number and the whole name field, the bytes behind
// a shorter name included): whether they are the same, and a copy of them.
bool SameWeaponField(const PlayerRecord& a, const PlayerRecord& b);
void CopyWeaponField(const PlayerRecord& from, PlayerRecord& to);
std::int32_t Gold(const PlayerRecord& r);
void SetGold(PlayerRecord& r, std::int32_t value);
std::int16_t Strength(const PlayerRecord& r);
void SetStrength(PlayerRecord& r, std::int16_t value);
std::uint8_t Sex(const PlayerRecord& r);

// player.dat as a visit holds it: opened for reading and writing when the
// record is read at start-up and kept open to the write-back, which then
// needs no descriptor of its own and can tell whether the name still stands
// for the file the record was read from.
struct HeldPlayerFile {
  int fd = -1;
  std::string path;  // the name as it was found
};

// Opens the file at path (found ignoring case) for reading and writing, as
// the write-back will: a player file that cannot be written ends the visit
// before it starts. A failure is a fault (2 missing file, 5 not a file or
// not writable).
void OpenPlayerFile(const std::string& path, HeldPlayerFile& file);
void ClosePlayerFile(HeldPlayerFile& file);
// Reads record recordNumber of the open file; a record at or past the end
// is the fault 100.
void ReadPlayerRecord(const HeldPlayerFile& file, std::int16_t recordNumber, PlayerRecord& into);
// Why the record cannot be written back where it was read: empty when the
// file's name still stands for the open file, a regular file that holds the
// record; else what became of it ("was removed or renamed", "was replaced
// by another file", "is a directory now", "holds 1 record now").
std::string WhyNotWriteBack(const HeldPlayerFile& file, std::int16_t recordNumber);
// Writes now over the record, whose bytes in the file are was. A write cut
// short puts was back. 0 or the I/O error code.
int WritePlayerRecordOver(const HeldPlayerFile& file, std::int16_t recordNumber, const PlayerRecord& now,
                          const PlayerRecord& was);
// Flushes what was written to the disk: 0 or the I/O error code.
int FlushPlayerFile(const HeldPlayerFile& file);

// One record read or written by the file's path (the tools, the tests): the
// file is opened for it and closed again; a failure is a fault (2 missing
// file, 100 record at or past the end; a write never grows the file).
void ReadPlayerRecord(const std::string& path, std::int16_t recordNumber, PlayerRecord& into);
void WritePlayerRecord(const std::string& path, std::int16_t recordNumber, const PlayerRecord& from);

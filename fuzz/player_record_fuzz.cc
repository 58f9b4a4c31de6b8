// SPDX-License-Identifier: MIT
// KESH's player file on arbitrary bytes. The first two bytes pick the record
// number (16 bits, negative ones included), the next one or more bytes a new
// weapon name, gold and strength; the rest is player.dat. A record that is
// there reads as its bytes; the accessors change only their own fields; the
// write-back changes only that record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "hostfiles/player_record.h"

using namespace doorkit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzResetPlatform();
  FuzzClearDir();
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const auto lo = FuzzTakeByte(in);
  const auto hi = FuzzTakeByte(in);
  const auto record = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)) % 8u);
  const std::int16_t recordNumber = (hi & 0x80) ? static_cast<std::int16_t>(-1 - (lo & 7)) : record;
  const std::size_t nameLength = FuzzTakeByte(in) % 40;
  std::string name(in.substr(0, nameLength));
  in.remove_prefix(name.size());
  std::int32_t gold = 0;
  std::memcpy(&gold, in.substr(0, 4).data(), in.size() >= 4 ? 4 : 0);
  const std::string file(in);
  const std::string path = FuzzDir() + "player.dat";
  FuzzWriteFile(path, file);

  PlayerRecord r;
  const bool inFile = recordNumber >= 0 &&
                      (static_cast<std::size_t>(recordNumber) + 1) * kPlayerRecordSize <= file.size();
  const bool stopped = FuzzRunStopping([&] { ReadPlayerRecord(path, recordNumber, r); });
  if (stopped != !inFile) std::abort();  // a record past the end (or before the start) is a fault
  if (!inFile) return 0;
  const std::size_t at = static_cast<std::size_t>(recordNumber) * kPlayerRecordSize;
  if (std::memcmp(r.bytes.data(), file.data() + at, kPlayerRecordSize) != 0) std::abort();

  PlayerRecord before = r;
  SetWeaponName(r, name);
  if (WeaponName(r) != name.substr(0, 20)) std::abort();
  SetGold(r, gold);
  if (Gold(r) != gold) std::abort();
  SetStrength(r, static_cast<std::int16_t>(gold));
  SetWeaponNumber(r, static_cast<std::int16_t>(gold >> 16));
  if (Strength(r) != static_cast<std::int16_t>(gold) || WeaponNumber(r) != static_cast<std::int16_t>(gold >> 16))
    std::abort();
  if (Sex(r) != Sex(before)) std::abort();
  // Bytes outside the fields: the weapon number (80-81), the name (82-102),
  // gold (109-112) and strength (119-120).
  for (std::size_t i = 0; i < kPlayerRecordSize; ++i) {
    bool field = (i >= 80 && i <= 102) || (i >= 109 && i <= 112) || (i >= 119 && i <= 120);
    if (!field && r.bytes[i] != before.bytes[i]) std::abort();
  }

  if (FuzzRunStopping([&] { WritePlayerRecord(path, recordNumber, r); })) std::abort();
  std::string after = FuzzReadFile(path);
  if (after.size() != file.size()) std::abort();
  if (std::memcmp(after.data() + at, r.bytes.data(), kPlayerRecordSize) != 0) std::abort();
  if (after.compare(0, at, file, 0, at) != 0) std::abort();
  if (after.compare(at + kPlayerRecordSize, std::string::npos, file, at + kPlayerRecordSize) != 0) std::abort();
  return 0;
}

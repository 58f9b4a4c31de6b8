// SPDX-License-Identifier: MIT
#include "hostfiles/record_merge.h"

#include <algorithm>
#include <limits>

namespace {

// The weapon's number and its name field (length byte and 20 characters).
constexpr std::size_t kWeaponAt = 80;
constexpr std::size_t kWeaponEnd = 103;

bool SameWeaponBytes(const PlayerRecord& a, const PlayerRecord& b) {
  return std::equal(a.bytes.begin() + kWeaponAt, a.bytes.begin() + kWeaponEnd, b.bytes.begin() + kWeaponAt);
}

// The weapon as the game sees it: the number and the name within its length.
bool SameWeapon(const PlayerRecord& a, const PlayerRecord& b) {
  return WeaponNumber(a) == WeaponNumber(b) && WeaponName(a) == WeaponName(b);
}

template <typename T>
T Within(std::int64_t value) {
  return static_cast<T>(
      std::clamp<std::int64_t>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

}  // namespace

RecordMerge MergeVisit(const PlayerRecord& asRead, const PlayerRecord& visit, const PlayerRecord& inFile) {
  RecordMerge m;
  m.result = inFile;
  m.visitChanged = visit.bytes != asRead.bytes;
  m.goldWanted = std::int64_t{Gold(inFile)} + Gold(visit) - Gold(asRead);
  m.strengthWanted = std::int64_t{Strength(inFile)} + Strength(visit) - Strength(asRead);
  if (!m.visitChanged) return m;
  SetGold(m.result, Within<std::int32_t>(m.goldWanted));
  SetStrength(m.result, Within<std::int16_t>(m.strengthWanted));
  // Untouched by others, the field is the visit's as it stored it (the bytes
  // behind a shorter name included); changed by others, the visit's weapon
  // replaces theirs only when the visit changed the weapon itself.
  const bool othersChanged = !SameWeaponBytes(inFile, asRead);
  const bool visitChangedWeapon = !SameWeapon(visit, asRead);
  if (!othersChanged || visitChangedWeapon) {
    std::copy(visit.bytes.begin() + kWeaponAt, visit.bytes.begin() + kWeaponEnd, m.result.bytes.begin() + kWeaponAt);
  }
  m.goldBelowZero = m.goldWanted < 0 && Gold(visit) < Gold(asRead);
  m.weaponConflict = othersChanged && visitChangedWeapon && !SameWeapon(inFile, asRead) && !SameWeapon(inFile, visit);
  return m;
}

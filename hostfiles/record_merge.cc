// SPDX-License-Identifier: MIT
#include "hostfiles/record_merge.h"

#include <algorithm>
#include <limits>

namespace {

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
  const bool othersChanged = !SameWeaponField(inFile, asRead);
  const bool visitChangedWeapon = !SameWeapon(visit, asRead);
  if (!othersChanged || visitChangedWeapon) {
    CopyWeaponField(visit, m.result);
  }
  m.goldBelowZero = m.goldWanted < 0 && Gold(visit) < Gold(asRead);
  m.weaponConflict = othersChanged && visitChangedWeapon && !SameWeapon(inFile, asRead) && !SameWeapon(inFile, visit);
  return m;
}

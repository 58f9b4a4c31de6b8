// SPDX-License-Identifier: MIT
// The write-back of a visit onto the record as player.dat holds it then.
//
// Other programs (KESH's game, the other nodes) may change the visiting
// player's record while the visit goes on: only what the visit did is applied
// to the record read again under the lock. Gold and strength change by the
// amounts the visit changed them, kept within their fields' ranges (never a
// wrap); the weapon (its number and its whole 21-byte name field) is the
// visit's when the visit changed it, the record's otherwise; every other byte
// is the record's. With nobody else writing, the result is the visit's record
// byte for byte.
#pragma once

#include <cstdint>

#include "hostfiles/player_record.h"

struct RecordMerge {
  PlayerRecord result;
  bool visitChanged = false;    // the visit changed anything at all
  bool weaponConflict = false;  // the record got another weapon meanwhile, and the visit's replaced it
  bool goldBelowZero = false;   // the visit's spending takes the gold the record holds now below 0
  // The gold and strength the visit's change gives, before they are kept
  // within their fields.
  std::int64_t goldWanted = 0, strengthWanted = 0;
};

// asRead: the record as the visit read it; visit: as the visit left it;
// inFile: as the file holds it now.
RecordMerge MergeVisit(const PlayerRecord& asRead, const PlayerRecord& visit, const PlayerRecord& inFile);

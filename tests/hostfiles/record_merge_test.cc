// SPDX-License-Identifier: MIT
// The write-back's merge: the fields the visit changed, applied to a record
// that another program may have changed meanwhile.
#include "hostfiles/record_merge.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using Change = std::function<void(PlayerRecord&)>;

// An unarmed player with 5000 gold and 20 strength; every other byte differs
// from its neighbours, so that a byte taken from the wrong side shows.
PlayerRecord Base() {
  PlayerRecord r;
  for (std::size_t i = 0; i < kPlayerRecordSize; ++i) r.bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  SetWeaponNumber(r, 0);
  SetWeaponName(r, "Foul Language");
  SetGold(r, 5000);
  SetStrength(r, 20);
  return r;
}

void Nothing(PlayerRecord&) {}
// The shop's own stores, as a purchase and a sale make them.
void Buy(PlayerRecord& r) {
  SetGold(r, Gold(r) - 200);
  SetWeaponName(r, "Angry Hampster");
  SetWeaponNumber(r, 1);
  SetStrength(r, static_cast<std::int16_t>(Strength(r) + 5));
}
void BuyAndSellBack(PlayerRecord& r) {
  Buy(r);
  SetGold(r, Gold(r) + 100);
  SetWeaponName(r, "Foul Language");  // "r" of "Hampster" stays behind the shorter name
  SetWeaponNumber(r, 0);
  SetStrength(r, static_cast<std::int16_t>(Strength(r) - 5));
}

TEST(RecordMerge, TheVisitsChangesOnWhatAnotherProgramChanged) {
  const Change giveGold = [](PlayerRecord& r) { SetGold(r, Gold(r) + 1000); };
  const Change ownByte = [](PlayerRecord& r) { r.bytes[200] = 0x77; };
  const Change giveWeapon = [](PlayerRecord& r) {
    SetWeaponNumber(r, 4);
    SetWeaponName(r, "Doberman");
  };
  const Change spendGold = [](PlayerRecord& r) { SetGold(r, 100); };
  const Change nearStrongest = [](PlayerRecord& r) { SetStrength(r, 32765); };
  struct Case {
    const char* name;
    Change visit, other;
    // The result, made from the record as the other program left it.
    Change expected;
    bool conflict = false, belowZero = false;
  };
  const Case cases[] = {
      {"no deal, another program gives gold", Nothing, giveGold, Nothing},
      {"a purchase, nobody else", Buy, Nothing, Buy},
      {"a purchase, gold given meanwhile", Buy, giveGold, Buy},
      {"a purchase, a byte the shop never touches", Buy, ownByte, Buy},
      {"a purchase, a weapon given meanwhile: the visit's wins", Buy, giveWeapon,
       [](PlayerRecord& r) {
         SetWeaponNumber(r, 0);
         SetWeaponName(r, "Foul Language");
         Buy(r);
       },
       true},
      {"a purchase, the gold spent elsewhere: below 0", Buy, spendGold, Buy, false, true},
      {"a purchase, strength near its limit: kept at it", Buy, nearStrongest,
       [](PlayerRecord& r) {
         Buy(r);
         SetStrength(r, std::numeric_limits<std::int16_t>::max());
       }},
      {"bought and sold back, nobody else", BuyAndSellBack, Nothing, BuyAndSellBack},
      {"bought and sold back, a weapon given meanwhile: it stays", BuyAndSellBack, giveWeapon,
       [](PlayerRecord& r) { SetGold(r, Gold(r) - 100); }},
      {"bought and sold back, a byte the shop never touches", BuyAndSellBack, ownByte, BuyAndSellBack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlayerRecord asRead = Base();
    PlayerRecord visit = asRead, inFile = asRead;
    c.visit(visit);
    c.other(inFile);
    PlayerRecord expected = inFile;
    c.expected(expected);
    const RecordMerge m = MergeVisit(asRead, visit, inFile);
    EXPECT_EQ(m.result.bytes, expected.bytes) << "gold " << Gold(m.result) << ", strength " << Strength(m.result)
                                              << ", weapon " << WeaponNumber(m.result) << " " << WeaponName(m.result);
    EXPECT_EQ(m.weaponConflict, c.conflict);
    EXPECT_EQ(m.goldBelowZero, c.belowZero);
    EXPECT_EQ(m.visitChanged, visit.bytes != asRead.bytes);
  }
}

// Gold at either end of its 32-bit field: the visit's change is kept at the
// end, never wrapped round.
TEST(RecordMerge, GoldIsKeptWithinItsField) {
  const PlayerRecord asRead = Base();
  PlayerRecord visit = asRead;
  SetGold(visit, Gold(asRead) + 100);  // a sale
  PlayerRecord inFile = asRead;
  SetGold(inFile, std::numeric_limits<std::int32_t>::max() - 50);
  RecordMerge m = MergeVisit(asRead, visit, inFile);
  EXPECT_EQ(Gold(m.result), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(m.goldWanted, std::int64_t{std::numeric_limits<std::int32_t>::max()} + 50);

  SetGold(visit, Gold(asRead) - 200);  // a purchase
  SetGold(inFile, std::numeric_limits<std::int32_t>::min() + 10);
  m = MergeVisit(asRead, visit, inFile);
  EXPECT_EQ(Gold(m.result), std::numeric_limits<std::int32_t>::min());
  EXPECT_TRUE(m.goldBelowZero);
}

}  // namespace

// SPDX-License-Identifier: MIT
// The B choice of the shop menu: buying one of Rahkar's animals.
#include <string>

#include "doorkit/door/input.h"
#include "doorkit/door/output.h"
#include "doorkit/platform/counted_string.h"
#include "doorkit/platform/text.h"
#include "hostfiles/player_record.h"
#include "shop/animals.h"
#include "shop/coded_text.h"
#include "shop/module_state.h"
#include "shop/shop_visit.h"
#include "shop/visit_log.h"

using namespace doorkit;

namespace {

// Takes one purchase from the check of the carried weapon to the changed record in memory.
// AnimalPurchase turns away a player whose weapon number is not 0, then offers the list, reads one
// key and asks for a yes. A refusal, a key that chooses nothing, a no and too little gold all
// return with the record untouched. The file is written later, by the module's exit handler.
void EmptyLine() { DoorWriteLine(""); }

// A player who carries something must sell it first.
void RefuseArmed(const PlayerRecord& player) {
  WriteCodedLine(Join({"`2\"`3I'm sure you won't need that `5", WeaponName(player),
                       "`3 once you have one of these"}));
  WriteCodedLine("terrible beasts. I'll be happy to buy it from you,`2\" offers `@Rahkar`2.");
  EmptyLine();
  MorePause();
}

// The price list and the choice from it; nullptr for anything but A to O.
const Animal* ChooseAnimal() {
  WriteCodedLine("`2\"`3Great! Which of our many fine creatures would you like?`2\"");
  EmptyLine();
  for (const Animal& animal : AnimalTable) WriteCodedLine(animal.listLine);
  EmptyLine();
  WriteCoded("`2What do you wish to buy? [`50 = Nothing`2]:   `% ");
  // The key is folded to upper case because the lookup goes by capital letters, so "c" and "C"
  // choose the same animal.
  return AnimalOfLetter(UpperCaseChar(static_cast<char>(DoorReadKey())));
}

}  // namespace

void AnimalPurchase() {
  PlayerRecord& player = Module.CurrentPlayer;
  ShopHeader();
  if (WeaponNumber(player) != 0) {
    RefuseArmed(player);
    return;
  }
  const Animal* animal = ChooseAnimal();
  if (animal == nullptr) return;

  ShopHeader();
  WriteCodedLine(Join({"`2\"`3Good choice! I'll sell you that `5", animal->name, "`3 for `5",
                       NumberText(animal->price), "`2\""}));
  EmptyLine();
  EmptyLine();
  WriteCodedLine(Join({"`2You have `$", NumberText(Gold(player)), "`2 gold."}));
  WriteCoded(Join({"`2Buy the `5", animal->name, "`2? [`5N`2]:`% "}));
  if (!AskYesNo()) return;

  // Gold equal to the price is enough: 500 gold buys an animal for 500 and leaves 0.
  if (Gold(player) >= animal->price) {
    EmptyLine();
    WriteCodedLine(Join({"`2\"`3Thank you! I know you'll be so happy with your new `5", animal->name, "`2\""}));
    EmptyLine();
    MorePause();
    // The record changes only after the pause, so a program that stops while the prompt waits has
    // sold nothing.
    SetGold(player, AddGold(Gold(player), -static_cast<std::int64_t>(animal->price)));
    NoteVisitDeal("bought", animal->name, animal->price);
    SetWeaponName(player, animal->name);
    SetWeaponNumber(player, animal->number);
    SetStrength(player, AddStrength(Strength(player), animal->bonus));
  } else {
    WriteCodedLine(Join({"`2\"`3I'm sorry. You don't have enough gold to buy this `5", animal->name, "`3.`2\""}));
    EmptyLine();
    MorePause();
  }
}

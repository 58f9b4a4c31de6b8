// SPDX-License-Identifier: MIT
#include "shop/shop_visit.h"

#include <limits>
#include <string>

#include "doorkit/door/input.h"
#include "doorkit/door/output.h"
#include "doorkit/platform/counted_string.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/text.h"
#include "hostfiles/player_record.h"
#include "shop/animals.h"
#include "shop/coded_text.h"
#include "shop/module_main.h"
#include "shop/module_state.h"
#include "shop/visit_log.h"

using namespace doorkit;

namespace {

// Plays a visit from the road to the shop until the program stops. ShopVisit runs the approach and
// the welcome once, then shows the menu over and over; each turn reads one key and leads to a
// purchase, a sale or the kick. Deals change Module.CurrentPlayer in memory, and the exit handler
// later writes the changes to the player's file. The welcome sets the honorific, which the sale's
// refusal needs.
void EmptyLine() { DoorWriteLine(""); }

void EmptyLines(int n) {
  for (int i = 0; i < n; ++i) EmptyLine();
}

void Approach() {
  DoorClearScreen();
  WriteCodedLine("`2After following a path into the woods, you come to a small building.");
  WriteCodedLine("There is a sign hanging above the door which playoclaims:");
  EmptyLine();
  WriteCodedLine("`%                              `@Rahkar's `%Zez Erad");
  WriteCodedLine("                                `!Open 24 hours");
  EmptyLines(3);
  WriteCoded("`2Shall you enter? [`5N`2]:`% ");
  if (!AskYesNo()) {
    EmptyLine();
    WriteCodedLine("`2You turn, and run back to the realm.");
    MorePause();
    // Noted before the stop, because the visit log is written by the exit handler while the
    // program ends.
    Module.Ending = VisitEnd::TurnedBack;
    StopProgram(0);
  }
}

void Welcome() {
  DoorClearScreen();
  WriteCodedLine("`2As you enter the building, as sales person walks over.");
  EmptyLine();
  WriteCodedLine(
      "\"`3Welcome! My name is `@Rahkar`3,`2\"the sales person says. \"`3I own this pet store.`2\"");
  EmptyLine();
  WriteCodedLine("`7This fruit sounds like he was hit in the groin one too many times, you think");
  WriteCodedLine("to yourself.");
  EmptyLine();
  MorePause();
  SetHonorific();
}

}  // namespace

bool AskYesNo() {
  // Any key but Y or y counts as no and is shown as N, which matches the default in the prompts.
  bool yes = UpperCaseChar(static_cast<char>(DoorReadKey())) == 'Y';
  DoorWriteLine(yes ? "Y" : "N");
  return yes;
}

void ShopHeader() {
  DoorClearScreen();
  EmptyLine();
  WriteCodedLine("`@Rahkar`%'s Zez Erad");
  WriteCodedLine("`9-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-");
  EmptyLine();
}

void SetHonorific() { Module.Honorific = Sex(Module.CurrentPlayer) == 5 ? "madam" : "sir"; }

std::int32_t AddGold(std::int32_t gold, std::int64_t amount) {
  // Added in 64 bits so that the sum can pass the field's range before it is cut: 2,147,483,000
  // plus 1,000 gives 2,147,484,000, which is kept at 2,147,483,647.
  std::int64_t sum = static_cast<std::int64_t>(gold) + amount;
  if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (sum < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(sum);
}

std::int16_t AddStrength(std::int16_t strength, std::int32_t amount) {
  // The 32-bit sum leaves room to see the overflow: -32,760 less 20 is -32,780, which is kept at
  // -32,768.
  std::int32_t sum = strength + amount;
  if (sum > std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<std::int16_t>::max();
  if (sum < std::numeric_limits<std::int16_t>::min()) return std::numeric_limits<std::int16_t>::min();
  return static_cast<std::int16_t>(sum);
}

void ShopMenu() {
  ShopHeader();
  WriteCodedLine(
      "`2\"`3We have many fine attack animals,`2\"`@ Rahkar`2 says.`2 \"`3What would you like?\"");
  EmptyLines(2);
  WriteCodedLine("`2      (`4B`2)uy an animal");
  EmptyLine();
  WriteCodedLine("`2      (`4S`2)ell your weapon");
  EmptyLine();
  WriteCodedLine("`2      (`4K`2)ick `@Rahkar`2 and run");
  EmptyLine();
  WriteCoded("`2What do you wish to do? [`5K`2]:`% ");
  switch (UpperCaseChar(static_cast<char>(DoorReadKey()))) {
    case 'B':
      DoorWriteLine("B");
      AnimalPurchase();
      return;
    case 'S':
      EmptyLine();
      SellWeapon();
      return;
    // Every key other than B and S lands here, Enter included, so a stray key ends the visit.
    default:
      KickRahkar();
  }
}

void SellWeapon() {
  PlayerRecord& player = Module.CurrentPlayer;
  ShopHeader();
  // Only the shop's own numbers 1 to 15 have a selling price; a weapon of any
  // other number is not one Rahkar can buy.
  const Animal* weapon = AnimalOfNumber(WeaponNumber(player));
  if (weapon == nullptr) {
    WriteCodedLine(Join({"`2\"`3I'm sorry, ", Module.Honorific.view(),
                         ", but you don't have a weapon for me to buy.`2\""}));
    EmptyLines(2);
    MorePause();
    return;
  }
  // The name shown comes from the player's record, while the price and the bonus come from the
  // table entry of the weapon's number.
  std::string name = WeaponName(player);
  WriteCodedLine(Join({"`2\"`3I'll buy your `5", name, "`3 for `5", NumberText(weapon->sellingPrice), "`2\""}));
  EmptyLines(2);
  WriteCoded(Join({"`2Sell your `5", name, "`2? [`5N`2]:`% "}));
  if (!AskYesNo()) return;
  EmptyLine();
  WriteCodedLine("`2\"`3Thank you! And here's your money.`2\"");
  EmptyLine();
  MorePause();
  SetGold(player, AddGold(Gold(player), weapon->sellingPrice));
  NoteVisitDeal("sold", name, weapon->sellingPrice);
  SetWeaponName(player, "Foul Language");
  // Number 0 is what AnimalPurchase asks for, so the player can buy again after this sale.
  SetWeaponNumber(player, 0);
  // Takes back the bonus of the sold animal; weapon was looked up before the number became 0, so
  // its entry is still at hand.
  SetStrength(player, AddStrength(Strength(player), -weapon->bonus));
}

void KickRahkar() {
  DoorClearScreen();
  WriteCodedLine("`2You kick `@Rahkar`2 as hard as you can and run like hell.");
  WriteCodedLine("`2When you get back to the village, you're still smiling in memory of that");
  WriteCodedLine("`2strange noise he made.");
  EmptyLines(3);
  WriteCodedLine("`4*** `%Hold On `4***");
  Module.Ending = VisitEnd::Kick;
  StopProgram(0);
}

void ShopVisit() {
  Approach();
  Welcome();
  // Purchases and sales return here, so one visit can sell a weapon and then buy another; only a
  // stop of the program leaves the loop.
  for (;;) ShopMenu();
}

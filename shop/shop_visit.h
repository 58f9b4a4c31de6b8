// SPDX-License-Identifier: MIT
// The steps of a visit to Rahkar's shop (ShopVisit itself is declared in
// shop/module_main.h). They work on Module.CurrentPlayer in memory; the
// record is written back when the program stops.
#pragma once

#include <cstdint>

// One key; Y or y is yes, every other key no. The answer is echoed as Y or N.
bool AskYesNo();
// The shop's name and the rule under it, between empty lines, on a clear screen.
void ShopHeader();
// "madam" for Sex 5, otherwise "sir".
void SetHonorific();
// The menu and the one action chosen from it (the kick does not return).
void ShopMenu();
void SellWeapon();
void AnimalPurchase();
[[noreturn]] void KickRahkar();

// Sums held at the limits of their fields instead of wrapping round.
std::int32_t AddGold(std::int32_t gold, std::int64_t amount);
std::int16_t AddStrength(std::int16_t strength, std::int32_t amount);

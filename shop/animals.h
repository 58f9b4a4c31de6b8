// SPDX-License-Identifier: MIT
// Rahkar's fifteen attack animals and the price list the player is shown.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct Animal {
  char letter;                // the key that chooses it, A to O
  std::int16_t number;        // stored in WeaponNumber
  std::string_view name;      // stored in WeaponName (cut to 20 characters)
  std::int32_t price;
  std::int16_t bonus;         // added to Strength by a purchase
  std::int32_t sellingPrice;  // paid by the sale of a weapon of this number
  std::string_view listLine;  // the line of the price list
};

extern const std::array<Animal, 15> AnimalTable;

// The animal a capital letter A to O chooses, or nullptr.
const Animal* AnimalOfLetter(char letter);
// The animal of a weapon number 1 to 15, or nullptr.
const Animal* AnimalOfNumber(int number);

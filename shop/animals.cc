// SPDX-License-Identifier: MIT
#include "shop/animals.h"

// The list lines carry their own spacing and thousands separators.
const std::array<Animal, 15> AnimalTable = {{
    {'A', 1, "Angry Hampster", 200, 5, 100, "  `4A.`2 Angry Hampster.......................`5200"},
    {'B', 2, "Hyperactive Guinea Pig", 1000, 10, 500, " `4 B.`2 Hyperactive Guinea Pig...............`51,000"},
    {'C', 3, "Rabid Wombat", 3000, 20, 1500, "`4  C.`2 Rabid Wombat.........................`53,000"},
    {'D', 4, "Doberman", 10000, 30, 5000, "`4  D.`2 Doberman............................`510,000"},
    {'E', 5, "Rattlesnake", 30000, 40, 15000, "`4  E.`2 Rattlesnake.........................`530,000"},
    {'F', 6, "Warthog", 100000, 60, 50000, "`4  F.`2 Warthog............................`5100,000"},
    {'G', 7, "King Cobra", 150000, 80, 75000, "`4  G.`2 King Cobra.........................`5150,000"},
    {'H', 8, "Black Widow", 200000, 120, 100000, "`4  H.`2 Black Widow........................`5200,000"},
    {'I', 9, "Gila Monster", 400000, 180, 200000, "`4  I.`2 Gila Monster.......................`5400,000"},
    {'J', 10, "Lawyer", 1000000, 250, 500000, "`4  J.`2 Lawyer...........................`51,000,000"},
    {'K', 11, "Upset Elephant", 4000000, 350, 2000000, "`4  K.`2 Upset Elephant...................`54,000,000"},
    {'L', 12, "Wild Boar", 10000000, 500, 5000000, "`4  L.`2 Wild Boar.......................`510,000,000"},
    {'M', 13, "Grizzly Bear", 40000000, 800, 20000000, "`4  M.`2 Grizzly Bear....................`540,000,000"},
    {'N', 14, "Well-Trained Lion", 100000000, 1200, 50000000,
     "`4  N.`2 Well-Trained Lion..............`5100,000,000"},
    {'O', 15, "The `0Green Dragon", 400000000, 1800, 200000000,
     "`4  O.`2 The`0 Green Dragon`2...............`5400,000,000"},
}};

// Finds the row by position, not by searching the letter field, so the rows must stay in unbroken
// A to O order. The pointer leads into the constant table itself: it stays valid for the whole run
// and is not the caller's to free.
const Animal* AnimalOfLetter(char letter) {
  // Lower-case letters give null too, so a caller folds case first. The bound 'O' is tied to the
  // 15 rows; a row added to the table stays out of reach until it moves.
  if (letter < 'A' || letter > 'O') return nullptr;
  // 'C' - 'A' is 2, the Rabid Wombat's row.
  return &AnimalTable[static_cast<std::size_t>(letter - 'A')];
}

// Numbers count from 1, so 0 can stand for no animal and gives null.
const Animal* AnimalOfNumber(int number) {
  // Must come before the cast below, which would turn a negative index into a huge one that
  // operator[] does not check.
  if (number < 1 || number > 15) return nullptr;
  // Number 15 reads index 14, the last row, the same one letter 'O' gives.
  return &AnimalTable[static_cast<std::size_t>(number - 1)];
}

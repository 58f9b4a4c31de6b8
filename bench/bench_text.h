// SPDX-License-Identifier: MIT
// What the door writes in a visit: the shop's screens as the door's colour
// operations turn them into ANSI (colour changes, clears, line ends), for the
// in-process benchmarks.
#pragma once

#include <string>
#include <vector>

// One shop screen as the pieces DoorWrite receives, in order.
inline std::vector<std::string> ShopScreenPieces() {
  const std::string esc = "\x1b[";
  return {
      esc + "2J" + esc + "H",
      "\r\n",
      esc + "1;31m", "Rahkar", esc + "1;37m", "'s Zez Erad\r\n",
      esc + "1;34m", "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\r\n",
      "\r\n",
      esc + "0;32m", "\"", esc + "36m", "We have many fine attack animals,", esc + "32m", "\"",
      esc + "1;31m", " Rahkar", esc + "0;32m", " says. \"", esc + "36m", "What would you like?", esc + "32m",
      "\"\r\n",
      "\r\n", "\r\n",
      "      (", esc + "31m", "B", esc + "32m", ")uy an animal\r\n",
      "\r\n",
      "      (", esc + "31m", "S", esc + "32m", ")ell your weapon\r\n",
      "\r\n",
      "      (", esc + "31m", "K", esc + "32m", ")ick ", esc + "1;31m", "Rahkar", esc + "0;32m", " and run\r\n",
      "\r\n",
      "What do you wish to do? [", esc + "35m", "K", esc + "32m", "]:", esc + "1;37m", " ",
  };
}

inline std::string Joined(const std::vector<std::string>& pieces) {
  std::string all;
  for (const auto& p : pieces) all += p;
  return all;
}

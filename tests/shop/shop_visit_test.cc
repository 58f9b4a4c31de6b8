// SPDX-License-Identifier: MIT
// Visits to Rahkar's shop over a real line: the caller's keys typed at the far
// end of a pseudo-terminal, the bytes the caller receives read there, and the
// player's record in memory afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>

#include "door/door_io_fixture.h"
#include "hostfiles/player_record.h"
#include "shop/coded_text.h"
#include "shop/module_main.h"
#include "shop/module_state.h"

using namespace doorkit;

namespace {

const std::string E = "\x1b[";
const std::string kClear = E + "2J" + E + "H";

struct Player {
  std::int32_t gold = 0;
  std::int16_t weaponNumber = 0;
  std::string weaponName = "Foul Language";
  std::int16_t strength = 50;
  std::uint8_t sex = 0;
};

PlayerRecord Record(const Player& p) {
  PlayerRecord r;
  for (std::size_t i = 0; i < kPlayerRecordSize; ++i) r.bytes[i] = static_cast<std::uint8_t>(i * 11 + 3);
  SetGold(r, p.gold);
  SetWeaponNumber(r, p.weaponNumber);
  SetWeaponName(r, p.weaponName);
  SetStrength(r, p.strength);
  r.bytes[162] = p.sex;
  return r;
}

// The caller's bytes without the colour sequences and the clears.
std::string Plain(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b') {  // a sequence: ESC [, parameters, a final letter
      for (i += 2; i < bytes.size() && !(bytes[i] >= '@' && bytes[i] <= '~'); ++i) {
      }
      continue;
    }
    out += bytes[i];
  }
  return out;
}

class ShopVisitTest : public DoorIoTest {
 protected:
  void SetUp() override {
    DoorIoTest::SetUp();
    Module = ModuleState{};
    OpenRemote();
    Door.LocalAnsi = 1;
  }

  // Types the keys, runs the visit to its stop and returns what the caller
  // received. Should the visit wait for a key the script does not hold, the
  // caller hangs up after a long quiet spell, so that the test fails rather
  // than hangs.
  std::string Visit(const std::string& keys) {
    Line().Type(keys);
    std::string received;
    std::atomic<bool> stopped{false};
    std::thread reader([&] {
      int quiet = 0;
      while (!stopped) {
        std::string got = Line().ReadAvailable();
        quiet = got.empty() ? quiet + 1 : 0;
        received += got;
        if (quiet > 400) {
          Line().HangUp();
          break;
        }
      }
    });
    exitCode_ = StopCode([] { ShopVisit(); });
    stopped = true;
    reader.join();
    received += Line().ReadAvailable();
    EXPECT_EQ(Door.CarrierDropped, 0) << "the visit waited for a key the script does not hold";
    return received;
  }

  int exitCode_ = -2;
};

// The colour sequences between two colours as the door sends them.
const std::string k2 = E + "32m";         // from a normal colour
const std::string k0_2 = E + "0;32m";     // from a bright one
const std::string k3 = E + "36m";
const std::string k5 = E + "35m";
const std::string k4 = E + "31m";
const std::string k15 = E + "1;37m";      // from a normal colour
const std::string k12 = E + "31m";        // from a bright one
const std::string k15b = E + "37m";       // from a bright one
const std::string k10 = E + "1;32m";
const std::string k14 = E + "1;33m";
const std::string kMore = k10 + "<" + k0_2 + "MORE" + k10 + ">";

TEST_F(ShopVisitTest, ApproachAndTurningBackByteForByte) {
  Module.CurrentPlayer = Record({});
  PlayerRecord before = Module.CurrentPlayer;
  std::string got = Visit("n ");
  std::string want =
      kClear + k2 + "After following a path into the woods, you come to a small building.\r\n" +
      "There is a sign hanging above the door which playoclaims:\r\n" + "\r\n" + k15 +
      "                              " + k12 + "Rahkar's " + k15b + "Zez Erad\r\n" +
      "                                " + E + "36m" + "Open 24 hours\r\n" + "\r\n\r\n\r\n" + k0_2 +
      "Shall you enter? [" + k5 + "N" + k2 + "]:" + k15 + " " + "N\r\n" + "\r\n" + k0_2 +
      "You turn, and run back to the realm.\r\n" + kMore;
  EXPECT_EQ(got, want);
  EXPECT_EQ(exitCode_, 0);
  EXPECT_FALSE(Termination().fault);
  EXPECT_EQ(Module.CurrentPlayer.bytes, before.bytes);
  // The sysop's screen shows the same.
  EXPECT_EQ(Row(5), "                                Open 24 hours");
  EXPECT_EQ(Row(9), "Shall you enter? [N]: N");
  EXPECT_EQ(Row(11), "You turn, and run back to the realm.");
  EXPECT_EQ(Row(12), "<MORE>");
}

TEST_F(ShopVisitTest, PurchaseByteForByte) {
  Module.CurrentPlayer = Record({.gold = 200});
  std::string got = Visit("y b" "a" "y " "k");
  std::size_t from = got.find("]:" + k15 + " B\r\n");
  ASSERT_NE(from, std::string::npos);
  from += std::string("]:" + k15 + " B\r\n").size();
  std::size_t to = got.find(kClear, got.find(kMore, from));
  ASSERT_NE(to, std::string::npos);

  const std::string header = kClear + "\r\n" + k12 + "Rahkar" + k15b + "'s Zez Erad\r\n" + E + "34m" +
                             "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\r\n" + "\r\n";
  std::string list;
  list += "  " + k4 + "A." + k2 + " Angry Hampster......................." + k5 + "200\r\n";
  list += " " + k4 + " B." + k2 + " Hyperactive Guinea Pig..............." + k5 + "1,000\r\n";
  const char* middle[] = {
      "  C." "\x1b[32m Rabid Wombat.........................\x1b[35m3,000",
      "  D." "\x1b[32m Doberman............................\x1b[35m10,000",
      "  E." "\x1b[32m Rattlesnake.........................\x1b[35m30,000",
      "  F." "\x1b[32m Warthog............................\x1b[35m100,000",
      "  G." "\x1b[32m King Cobra.........................\x1b[35m150,000",
      "  H." "\x1b[32m Black Widow........................\x1b[35m200,000",
      "  I." "\x1b[32m Gila Monster.......................\x1b[35m400,000",
      "  J." "\x1b[32m Lawyer...........................\x1b[35m1,000,000",
      "  K." "\x1b[32m Upset Elephant...................\x1b[35m4,000,000",
      "  L." "\x1b[32m Wild Boar.......................\x1b[35m10,000,000",
      "  M." "\x1b[32m Grizzly Bear....................\x1b[35m40,000,000",
      "  N." "\x1b[32m Well-Trained Lion..............\x1b[35m100,000,000",
  };
  for (const char* line : middle) list += k4 + line + "\r\n";
  list += k4 + "  O." + k2 + " The" + k10 + " Green Dragon" + k0_2 + "..............." + k5 + "400,000,000\r\n";

  std::string want =
      // the list
      header + k0_2 + "\"" + k3 + "Great! Which of our many fine creatures would you like?" + k2 + "\"\r\n" +
      "\r\n" + list + "\r\n" + k2 + "What do you wish to buy? [" + k5 + "0 = Nothing" + k2 + "]:   " + k15 + " " +
      // the offer, the gold line and the question; the chosen letter is not echoed
      header + k0_2 + "\"" + k3 + "Good choice! I'll sell you that " + k5 + "Angry Hampster" + k3 + " for " + k5 +
      "200" + k2 + "\"\r\n" + "\r\n\r\n" + "You have " + k14 + "200" + k0_2 + " gold.\r\n" + "Buy the " + k5 +
      "Angry Hampster" + k2 + "? [" + k5 + "N" + k2 + "]:" + k15 + " " + "Y\r\n" +
      // the thanks
      "\r\n" + k0_2 + "\"" + k3 + "Thank you! I know you'll be so happy with your new " + k5 + "Angry Hampster" +
      k2 + "\"\r\n" + "\r\n" + kMore;
  EXPECT_EQ(got.substr(from, to - from), want);
  EXPECT_EQ(Gold(Module.CurrentPlayer), 0);
  EXPECT_EQ(WeaponNumber(Module.CurrentPlayer), 1);
  EXPECT_EQ(WeaponName(Module.CurrentPlayer), "Angry Hampster");
  EXPECT_EQ(Strength(Module.CurrentPlayer), 55);

  // The kick ends it; its last line stays on the sysop's screen.
  EXPECT_EQ(exitCode_, 0);
  EXPECT_TRUE(got.ends_with(E + "31m*** " + k15 + "Hold On " + E + "0;31m***\r\n"));
  EXPECT_EQ(Row(1), "You kick Rahkar as hard as you can and run like hell.");
  EXPECT_EQ(Row(7), "*** Hold On ***");
  EXPECT_EQ(Attr(1, 7) & 0x0F, 4);
  EXPECT_EQ(Attr(5, 7) & 0x0F, 15);
}

// Key scripts from the door to the kick (or the turn back) and what they
// leave in the record; `shows` is a text the caller must have seen (colour
// sequences left out), `never` one that must not appear.
struct Road {
  const char* name;
  Player before;
  std::string keys;
  Player after;
  std::string shows;
  std::string never = "\x01";
};

class ShopRoadTest : public ShopVisitTest, public ::testing::WithParamInterface<Road> {};

constexpr std::int32_t kGoldMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int16_t kStrengthMax = std::numeric_limits<std::int16_t>::max();
constexpr std::int16_t kStrengthMin = std::numeric_limits<std::int16_t>::min();

const Road kRoads[] = {
    // At the door only Y enters, in either case.
    {"TurnBackOnEnter", {.gold = 9}, "\r ", {.gold = 9}, "Shall you enter? [N]: N\r\n"},
    {"TurnBackOnEscape", {.gold = 9}, "\x1b ", {.gold = 9}, "You turn, and run back to the realm."},
    {"TurnBackOnOtherKey", {.gold = 9}, "x ", {.gold = 9}, "Shall you enter? [N]: N\r\n"},
    {"EnterAndKick", {.gold = 9}, "Y K", {.gold = 9}, "Shall you enter? [N]: Y\r\n", "Rahkar's Zez Erad\r\n\r\n\r\nB"},
    // At the menu anything but B and S kicks.
    {"EnterKeyKicks", {.gold = 9}, "y \r", {.gold = 9}, "strange noise he made.\r\n\r\n\r\n\r\n*** Hold On ***\r\n"},
    {"OtherKeyKicks", {.gold = 9}, "y q", {.gold = 9}, "You kick Rahkar as hard as you can and run like hell."},
    {"BuyAWith200", {.gold = 200, .strength = 7}, "y bay k",
     {.gold = 0, .weaponNumber = 1, .weaponName = "Angry Hampster", .strength = 12},
     "Thank you! I know you'll be so happy with your new Angry Hampster\""},
    {"BuyAWith199", {.gold = 199}, "y bay k", {.gold = 199},
     "You have 199 gold.\r\nBuy the Angry Hampster? [N]: Y\r\n"
     "\"I'm sorry. You don't have enough gold to buy this Angry Hampster.\"\r\n\r\n<MORE>"},
    {"NegativeGoldBuysNothing", {.gold = -5}, "y bay k", {.gold = -5}, "You don't have enough gold"},
    {"NoToThePurchaseQuestion", {.gold = 5000}, "y bdnk", {.gold = 5000},
     "Buy the Doberman? [N]: N\r\n\r\n" "Rahkar's Zez Erad", "Thank you"},
    // Only A to O choose; anything else returns to the menu with no echo.
    {"NothingChosen", {.gold = 5000}, "y b0bpb\rk", {.gold = 5000},
     "What do you wish to buy? [0 = Nothing]:    \r\nRahkar's", "Good choice"},
    {"ArmedRefusal", {.gold = 5000, .weaponNumber = 3, .weaponName = "Rabid Wombat"}, "y b k",
     {.gold = 5000, .weaponNumber = 3, .weaponName = "Rabid Wombat"},
     "\"I'm sure you won't need that Rabid Wombat once you have one of these\r\n"
     "terrible beasts. I'll be happy to buy it from you,\" offers Rahkar.\r\n\r\n<MORE>",
     "Great!"},
    {"SellWeapon3ThenBuy", {.gold = 0, .weaponNumber = 3, .weaponName = "Rabid Wombat", .strength = 30},
     "y b sy b k", {.gold = 1500, .strength = 10}, "Great! Which of our many fine creatures would you like?"},
    {"SellWeapon4ThenNoWeapon", {.gold = 100, .weaponNumber = 4, .weaponName = "Doberman", .strength = 40},
     "y sy s k", {.gold = 5100, .strength = 10},
     "\"I'm sorry, sir, but you don't have a weapon for me to buy.\"\r\n\r\n\r\n<MORE>"},
    {"SaleOffer", {.weaponNumber = 4, .weaponName = "Doberman"}, "y snk",
     {.weaponNumber = 4, .weaponName = "Doberman"},
     "\"I'll buy your Doberman for 5000\"\r\n\r\n\r\nSell your Doberman? [N]: N\r\n" "\r\n" "Rahkar's",
     "Thank you"},
    {"Madam", {.sex = 5}, "y s k", {.sex = 5}, "\"I'm sorry, madam, but you don't have a weapon"},
    {"BuyBAndSellItBack", {.gold = 1500, .strength = 20}, "y bby sy k", {.gold = 1000, .strength = 20},
     "Thank you! And here's your money.\"\r\n\r\n<MORE>"},
    {"BuyO", {.gold = 400000000}, "y boy k",
     {.gold = 0, .weaponNumber = 15, .weaponName = "The `0Green Dragon", .strength = 1850}, "Good choice"},
    // Sums held at the limits of their fields.
    {"GoldHeldAtItsLimit", {.gold = kGoldMax - 100, .weaponNumber = 15, .weaponName = "The `0Green Dragon"},
     "y sy k", {.gold = kGoldMax, .strength = -1750}, "Thank you!"},
    {"StrengthHeldAtItsTop", {.gold = 200, .strength = kStrengthMax - 2}, "y bay k",
     {.gold = 0, .weaponNumber = 1, .weaponName = "Angry Hampster", .strength = kStrengthMax}, "Thank you!"},
    {"StrengthHeldAtItsBottom",
     {.gold = 0, .weaponNumber = 15, .weaponName = "The `0Green Dragon", .strength = kStrengthMin + 10}, "y sy k",
     {.gold = 200000000, .strength = kStrengthMin}, "Thank you!"},
    // A weapon number the shop never gives has no selling price.
    {"UnknownWeaponIsNotBought", {.gold = 10, .weaponNumber = 16, .weaponName = "Club"}, "y s k",
     {.gold = 10, .weaponNumber = 16, .weaponName = "Club"}, "you don't have a weapon for me to buy", "Sell your"},
    {"NegativeWeaponIsNotBought", {.gold = 10, .weaponNumber = -1, .weaponName = "Club"}, "y s k",
     {.gold = 10, .weaponNumber = -1, .weaponName = "Club"}, "you don't have a weapon for me to buy", "Sell your"},
};

TEST_P(ShopRoadTest, RecordAfterTheVisit) {
  const Road& road = GetParam();
  Module.CurrentPlayer = Record(road.before);
  PlayerRecord expected = Record(road.after);
  std::string plain = Plain(Visit(road.keys));
  // What lies behind the name's length is the hostfiles' concern; here every
  // byte but those must be as expected.
  for (std::size_t i = 83 + road.after.weaponName.size(); i < 103; ++i)
    expected.bytes[i] = Module.CurrentPlayer.bytes[i];
  EXPECT_EQ(exitCode_, 0);
  EXPECT_FALSE(Termination().fault);
  EXPECT_EQ(Gold(Module.CurrentPlayer), road.after.gold);
  EXPECT_EQ(WeaponNumber(Module.CurrentPlayer), road.after.weaponNumber);
  EXPECT_EQ(WeaponName(Module.CurrentPlayer), road.after.weaponName);
  EXPECT_EQ(Strength(Module.CurrentPlayer), road.after.strength);
  EXPECT_EQ(Module.CurrentPlayer.bytes, expected.bytes);  // nothing else changed
  EXPECT_NE(plain.find(road.shows), std::string::npos) << plain;
  EXPECT_EQ(plain.find(road.never), std::string::npos) << plain;
}

INSTANTIATE_TEST_SUITE_P(Roads, ShopRoadTest, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& road) { return std::string(road.param.name); });

// The bought dragon keeps its colour code: later sentences show Green Dragon
// in light green and then go on in their own colour.
TEST_F(ShopVisitTest, GreenDragonInItsColourInLaterSentences) {
  Module.CurrentPlayer = Record({.gold = 400000000});
  std::string got = Visit("y boy " "b " "snk");
  EXPECT_EQ(WeaponName(Module.CurrentPlayer), "The `0Green Dragon");
  EXPECT_EQ(Module.CurrentPlayer.bytes[82], 18);
  const std::string dragon = k5 + "The " + k10 + "Green Dragon";
  EXPECT_NE(got.find("won't need that " + dragon + E + "0;36m once you have one of these\r\n"), std::string::npos);
  EXPECT_NE(got.find("I'll buy your " + dragon + E + "0;36m for " + k5 + "200000000" + k2 + "\"\r\n"),
            std::string::npos);
  EXPECT_NE(got.find("Sell your " + dragon + k0_2 + "? [" + k5 + "N"), std::string::npos);
}

}  // namespace

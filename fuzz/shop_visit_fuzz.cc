// SPDX-License-Identifier: MIT
// A whole shop visit from the caller's side: arbitrary bytes as keys (the
// sysop's function keys included) against one of a few player records, in a
// local session on the scripted keyboard. Every visit must end through a
// program stop, and the record must stay one the game can load: gold never
// below zero, the weapon one the shop knows (or the one the player came with).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "doorkit/door/session.h"
#include "doorkit/door/status_line.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/test_hooks.h"
#include "fuzz/fuzz_support.h"
#include "hostfiles/player_record.h"
#include "shop/module_main.h"
#include "shop/module_state.h"

using namespace doorkit;

namespace {

constexpr std::size_t kMaxKeys = 512;

struct Start {
  std::int16_t weapon;
  const char* name;
  std::int32_t gold;
  std::int16_t strength;
  std::uint8_t sex;
};
constexpr Start kPlayers[] = {
    {0, "Foul Language", 0, 10, 1},
    {4, "Doberman", 25000, 150, 5},
    {15, "The `0Green Dragon", std::numeric_limits<std::int32_t>::max() - 100, 32000, 1},
    {1, "Angry Hampster", 199, -32000, 5},
    {99, "Stick of `4Doom", 1000000, 0, 1},
    {14, "Well-Trained Lion", 400000000, 1200, 1},
};

// The session as the door's start-up and the module's start leave it.
void StartLocalSession(const Start& p) {
  Door = support::LocalSession();
  Door.GraphicsMode = 3;
  Door.CallerAnsi = 1;
  Door.LocalAnsi = 1;
  Door.StatusLine = 1;
  Door.StatusRedraw = 1;
  Door.StatusFore = 14;
  Door.DoorTitle = "The Zez Erad";
  Door.FirstName = "BENCH CALLER";
  Door.TimeoutText = "**** TIMEOUT ****";
  Door.MinutesAllowed = 2;
  Door.MaxTime = 999;
  Door.EnforceTimeLimit = 1;
  Door.ExpireBelow = 1;
  Door.ScreenRows = 25;
  ConsoleWindow(1, 1, 80, 24);
  InstallStatusLineHooks();

  Module = ModuleState{};
  SetWeaponNumber(Module.CurrentPlayer, p.weapon);
  SetWeaponName(Module.CurrentPlayer, p.name);
  SetGold(Module.CurrentPlayer, p.gold);
  SetStrength(Module.CurrentPlayer, p.strength);
  Module.CurrentPlayer.bytes[162] = p.sex;
  Module.PlayerRead = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzResetDoor();
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const Start& p = kPlayers[FuzzTakeByte(in) % (sizeof kPlayers / sizeof kPlayers[0])];
  std::string keys(in.substr(0, kMaxKeys));
  // F7 gives the caller five more minutes; endless F7s would only make the
  // visit long, not different.
  for (std::size_t i = 0; i + 1 < keys.size(); ++i)
    if (keys[i] == '\0' && keys[i + 1] == 65) keys[i + 1] = 59;
  // When the caller's keys are used up: out of any chat, then F10 ejects.
  keys += std::string("\x1b\x1b\x1b\0D\0D", 7);
  StartLocalSession(p);
  PushTestKeys(keys);

  const bool stopped = FuzzRunStopping([] { ShopVisit(); });
  if (!stopped) std::abort();  // ShopVisit never returns
  const PlayerRecord& r = Module.CurrentPlayer;
  if (Gold(r) < 0) std::abort();
  const std::int16_t weapon = WeaponNumber(r);
  if (weapon != p.weapon && (weapon < 0 || weapon > 15)) std::abort();
  return 0;
}

// SPDX-License-Identifier: MIT
// The module's state, alive until the program ends.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "doorkit/platform/counted_string.h"
#include "doorkit/platform/program_stop.h"
#include "hostfiles/node_info.h"
#include "hostfiles/player_record.h"

// How a visit ended, as far as the shop's own dialogue decides it; the
// door's flags and the termination state tell the other ends.
enum class VisitEnd : std::uint8_t { Open, TurnedBack, Kick };

// One purchase or sale, as the visit log names it.
struct VisitDeal {
  bool bought = false;
  doorkit::String30 animal;
  std::int32_t gold = 0;
};

// What the visit keeps of its deals for the visit log and a write-back that
// cannot be made: counts and totals of each kind and the last few deals, so
// that it stays the same size however many deals a visit makes.
constexpr std::size_t kListedDeals = 8;
struct VisitDeals {
  std::uint64_t bought = 0, sold = 0;
  std::int64_t boughtGold = 0, soldGold = 0;
  std::array<VisitDeal, kListedDeals> last{};  // a ring: the oldest kept deal at next once it is full
  std::size_t next = 0;
};

struct ModuleState {
  // Paths keep their full length (up to the system's 4095 bytes).
  std::string ModuleDir;  // directory of the running executable, no trailing "/"
  std::string SetupDir;   // KESH's directory typed in setup, ending in "/"
  std::string HostDir;    // KESH's directory: the second argument, unchanged
  // LOGFILE of the node control file: the visit log (empty: none).
  std::string VisitLogPath;
  doorkit::String255 NodeText;    // the first argument, unchanged
  std::int16_t RecordNumber = 0;
  NodeInfo Info;
  PlayerRecord CurrentPlayer;
  bool PlayerRead = false;  // CurrentPlayer holds a record read from player.dat
  PlayerRecord PlayerAsRead;  // the record as it was read, for the write-back of the visit's changes
  HeldPlayerFile Player;         // player.dat, held open from the read to the write-back
  doorkit::ExitHandler SavedHandler = nullptr;
  doorkit::String255 Honorific;
  // For the visit log: the purchases and sales made, and the shop's own end
  // (the gold as the visit began is PlayerAsRead's).
  VisitDeals Deals;
  VisitEnd Ending = VisitEnd::Open;
};

extern ModuleState Module;

// The module's state, alive until the program ends.
#pragma once

#include <cstdint>
#include <string>

#include "hostfiles/node_info.h"
#include "hostfiles/player_record.h"
#include "platform/counted_string.h"
#include "platform/program_stop.h"

// How a visit ended, as far as the shop's own dialogue decides it; the
// door's flags and the termination state tell the other ends.
enum class VisitEnd : std::uint8_t { Open, TurnedBack, Kick };

struct ModuleState {
  // Paths keep their full length (up to the system's 4095 bytes).
  std::string ModuleDir;  // directory of the running executable, no trailing "/"
  std::string SetupDir;   // KESH's directory typed in setup, ending in "/"
  std::string HostDir;    // KESH's directory: the second argument, unchanged
  String255 NodeText;    // the first argument, unchanged
  std::int16_t RecordNumber = 0;
  NodeInfo Info;
  PlayerRecord CurrentPlayer;
  bool PlayerRead = false;  // CurrentPlayer holds a record read from player.dat
  ExitHandler SavedHandler = nullptr;
  String255 Honorific;
  // For the visit log: the gold as the visit began, the purchases and sales
  // made ("bought Angry Hampster for 200, ..."), and the shop's own end.
  std::int32_t GoldBefore = 0;
  std::string Deals;
  VisitEnd Ending = VisitEnd::Open;
};

extern ModuleState Module;

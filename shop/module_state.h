// The module's state, alive until the program ends.
#pragma once

#include <cstdint>
#include <string>

#include "hostfiles/node_info.h"
#include "hostfiles/player_record.h"
#include "platform/counted_string.h"
#include "platform/program_stop.h"

struct ModuleState {
  // Paths keep their full length (up to the system's 4095 bytes).
  std::string ModuleDir;  // directory of the running executable, no trailing "/"
  String255 SetupDir;     // KESH's directory typed in setup, ending in "/"
  std::string HostDir;    // KESH's directory: the second argument, unchanged
  String255 NodeText;    // the first argument, unchanged
  std::int16_t RecordNumber = 0;
  NodeInfo Info;
  PlayerRecord CurrentPlayer;
  bool PlayerRead = false;  // CurrentPlayer holds a record read from player.dat
  ExitHandler SavedHandler = nullptr;
  String255 Honorific;
};

extern ModuleState Module;

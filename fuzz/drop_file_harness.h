// The one body of every drop-file harness: the input becomes the drop file in
// the scratch directory, ReadDropFile reads it for the chosen BBS type, and
// what it leaves in the session must hold the rules every reader shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "doorconfig/drop_file.h"
#include "fuzz/fuzz_support.h"

inline bool HoldsSmallLetter(std::string_view text) {
  for (char c : text)
    if (c >= 'a' && c <= 'z') return true;
  return false;
}

// Reads bytes as the drop file fileName for bbsType. The door has its
// start-up values and the control file's defaults, as when DoorStart calls
// the reader.
inline void FuzzDropFile(std::uint8_t bbsType, std::uint8_t node, const std::string& fileName,
                         std::string_view bytes) {
  FuzzResetSession();
  FuzzClearDir();
  Door.BbsType = bbsType;
  Door.NodeNumber = node;
  Door.DropFilePath = FuzzDir();
  Door.MaxTime = static_cast<std::uint16_t>(node & 1 ? 999 : 60);
  Door.SysopFirstName = "ODRIC";
  Door.SysopLastName = "TARVEN";
  Door.BbsName = "The Copper Kettle BBS";
  FuzzWriteFile(FuzzDir() + fileName, bytes);
  const bool stopped = FuzzRunStopping([] { ReadDropFile(); });
  if (stopped) return;  // an error report, the only other way out
  // The normalisation after every reader.
  if (Door.CallerAnsi != (Door.GraphicsMode >= 3 ? 1 : 0)) std::abort();
  if (static_cast<std::int32_t>(Door.MinutesAllowed) > static_cast<std::int32_t>(Door.MaxTime)) std::abort();
  if (HoldsSmallLetter(Door.FirstName.view()) || HoldsSmallLetter(Door.LastName.view())) std::abort();
  if (Door.LocalMode > 1) std::abort();
}

// SPDX-License-Identifier: MIT
// The one body of every drop-file harness: the input is the drop file's
// bytes, ReadDropFileBytes reads them for the chosen BBS type in memory, and
// what it returns must hold the rules every reader shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "doorkit/doorconfig/drop_file.h"
#include "fuzz/fuzz_support.h"

inline bool HoldsSmallLetter(std::string_view text) {
  for (char c : text)
    if (c >= 'a' && c <= 'z') return true;
  return false;
}

// Reads bytes as the drop file of bbsType, with the control file's
// defaults and the node and the time cap the harness chose.
inline void FuzzDropFile(std::uint8_t bbsType, std::uint8_t node, std::string_view bytes) {
  FuzzResetReaders();
  doorkit::DoorSettings settings;
  settings.BbsType = bbsType;
  settings.NodeNumber = node;
  settings.DropFilePath = "/nonexistent/drop/";
  settings.MaxTime = static_cast<std::uint16_t>(node & 1 ? 999 : 60);
  doorkit::CallerDetails caller;
  const bool stopped = FuzzRunStopping([&] { caller = doorkit::ReadDropFileBytes(bytes, settings); });
  if (stopped) return;  // an error report, the only other way out
  // The normalisation after every reader.
  if (caller.CallerAnsi != (caller.GraphicsMode >= 3 ? 1 : 0)) std::abort();
  if (static_cast<std::int32_t>(caller.MinutesAllowed) > static_cast<std::int32_t>(settings.MaxTime)) std::abort();
  if (HoldsSmallLetter(caller.FirstName.view()) || HoldsSmallLetter(caller.LastName.view())) std::abort();
  if (caller.LocalMode > 1) std::abort();
}

// SPDX-License-Identifier: MIT
// KESH's info.<node>: 14 lines of at most 30 characters.
#pragma once

#include <array>
#include <string>

#include "doorkit/platform/counted_string.h"

struct NodeInfo {
  std::array<doorkit::String30, 14> lines{};  // lines[0] is line 1
};

// Fills info from the file; a missing file is the fault 2.
void ReadNodeInfo(const std::string& path, NodeInfo& info);

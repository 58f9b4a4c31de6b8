// SPDX-License-Identifier: MIT
#include "doorkit/platform/wait_sources.h"

#include <algorithm>
#include <array>

namespace doorkit {

namespace {

// Keeps a small fixed table of wait sources, of which the first gCount entries are in use, in the
// order added. Only the pointers are stored, so a source must outlive its entry.
struct Entry {
  const WaitSource* source = nullptr;
  int idleReadiness = 0;
};
std::array<Entry, kMaxWaitSources> gSources{};
int gCount = 0;

}  // namespace

void AddWaitSource(const WaitSource* source) {
  if (source == nullptr || gCount == kMaxWaitSources) return;
  for (int i = 0; i < gCount; ++i)
    if (gSources[static_cast<std::size_t>(i)].source == source) return;
  gSources[static_cast<std::size_t>(gCount++)] = Entry{source, 0};
}

void RemoveWaitSource(const WaitSource* source) {
  auto end = gSources.begin() + gCount;
  auto at = std::find_if(gSources.begin(), end, [&](const Entry& e) { return e.source == source; });
  if (at == end) return;
  // Shifts the later entries down together with their idle counts; the order stays, but their
  // indexes drop by one.
  std::copy(at + 1, end, at);
  --gCount;
}

int WaitSourceCount() { return gCount; }
// The index must be from 0 to WaitSourceCount() - 1.
const WaitSource* WaitSourceAt(int index) { return gSources[static_cast<std::size_t>(index)].source; }
int& WaitSourceIdleReadiness(int index) { return gSources[static_cast<std::size_t>(index)].idleReadiness; }

}  // namespace doorkit

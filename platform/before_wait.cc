#include "platform/before_wait.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

// A handful of subsystems hold output back; the list never grows with use.
constexpr std::size_t kMaxHooks = 8;
std::array<BeforeWaitHook, kMaxHooks> gHooks{};
std::size_t gCount = 0;

}  // namespace

void AddBeforeWaitHook(BeforeWaitHook hook) {
  if (hook == nullptr) return;
  const auto end = gHooks.begin() + static_cast<std::ptrdiff_t>(gCount);
  if (std::find(gHooks.begin(), end, hook) != end) return;
  if (gCount < kMaxHooks) gHooks[gCount++] = hook;
}

void RemoveBeforeWaitHook(BeforeWaitHook hook) {
  const auto end = gHooks.begin() + static_cast<std::ptrdiff_t>(gCount);
  const auto at = std::find(gHooks.begin(), end, hook);
  if (at == end) return;
  std::copy(at + 1, end, at);
  --gCount;
}

void RunBeforeWaitHooks() {
  // A copy: a hook may add or remove hooks as it runs.
  const auto hooks = gHooks;
  const std::size_t count = gCount;
  for (std::size_t i = 0; i < count; ++i) hooks[i]();
}

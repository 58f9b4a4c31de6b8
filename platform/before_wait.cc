// SPDX-License-Identifier: MIT
#include "doorkit/platform/before_wait.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace doorkit {

namespace {

struct Hook {
  BeforeWaitHook run = nullptr;
  BeforeWaitStage stage = BeforeWaitStage::HandOutput;
};

// A handful of subsystems hold output back; the list never grows with use.
constexpr std::size_t kMaxHooks = 8;
std::array<Hook, kMaxHooks> gHooks{};
std::size_t gCount = 0;

Hook* Find(BeforeWaitHook hook) {
  Hook* end = gHooks.data() + gCount;
  Hook* at = std::find_if(gHooks.data(), end, [&](const Hook& h) { return h.run == hook; });
  return at == end ? nullptr : at;
}

}  // namespace

void AddBeforeWaitHook(BeforeWaitHook hook, BeforeWaitStage stage) {
  if (hook == nullptr || Find(hook) != nullptr || gCount == kMaxHooks) return;
  // After the last hook of the same or an earlier stage.
  Hook* end = gHooks.data() + gCount;
  Hook* at = std::find_if(gHooks.data(), end, [&](const Hook& h) { return h.stage > stage; });
  std::copy_backward(at, end, end + 1);
  *at = {hook, stage};
  ++gCount;
}

void RemoveBeforeWaitHook(BeforeWaitHook hook) {
  Hook* at = Find(hook);
  if (at == nullptr) return;
  std::copy(at + 1, gHooks.data() + gCount, at);
  --gCount;
}

namespace {

// A copy: a hook may add or remove hooks as it runs.
void Run(bool all, BeforeWaitStage stage) {
  const auto hooks = gHooks;
  const std::size_t count = gCount;
  for (std::size_t i = 0; i < count; ++i)
    if (all || hooks[i].stage == stage) hooks[i].run();
}

}  // namespace

void RunBeforeWaitHooks() { Run(true, BeforeWaitStage::HandOutput); }

void RunBeforeWaitHooks(BeforeWaitStage stage) { Run(false, stage); }

}  // namespace doorkit

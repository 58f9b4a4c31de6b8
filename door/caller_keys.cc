// SPDX-License-Identifier: MIT
#include "doorkit/door/caller_keys.h"

#include <algorithm>
#include <vector>

#include "doorkit/door/session.h"
#include "doorkit/door/test_hooks.h"
#include "doorkit/platform/clock.h"
#include "doorkit/platform/terminal_keys.h"
#include "doorkit/serial/transport.h"

namespace doorkit {

namespace {

// Bits a character takes on the line (start, eight data bits, stop).
constexpr std::int64_t kBitsPerCharacter = 10;
constexpr std::int64_t kEscapeCharacters = 8;

CallerKeyDecoder gDecoder;
std::vector<TypedKey> gKeys;  // decoded, from gNext on
std::size_t gNext = 0;
std::int64_t gLastByteMs = 0;

// How long ESC alone waits for a sequence's next byte: 50 ms, or the time
// of 8 characters at the line's speed when that is longer.
std::int64_t EscapePauseMs() {
  const std::int64_t bps = Door.LockedBaud != 0 ? Door.LockedBaud : Door.CallerBaud;
  const std::int64_t characters = bps > 0 ? (kEscapeCharacters * kBitsPerCharacter * 1000 + bps - 1) / bps : 0;
  return std::max<std::int64_t>(kTerminalSequencePauseMs, characters);
}

bool TakeKey(CallerKey& key) {
  if (gNext >= gKeys.size()) return false;
  const TypedKey& k = gKeys[gNext++];
  key.extended = k.extended;
  key.code = k.extended ? k.scan : static_cast<std::uint8_t>(k.pc);
  if (gNext == gKeys.size()) {
    gKeys.clear();
    gNext = 0;
  }
  return true;
}

}  // namespace

bool ReadCallerKey(CallerKey& key) {
  for (;;) {
    if (TakeKey(key)) return true;
    if (!SerialByteReady()) break;
    const char byte = static_cast<char>(SerialReadByte());
    DecodeCallerKeys(gDecoder, std::string_view(&byte, 1), gKeys);
    gLastByteMs = MonotonicMs();
  }
  if (CallerKeysPending(gDecoder) != CallerKeysWait::None && MonotonicMs() >= CallerKeysDeadlineMs()) {
    EndCallerKeys(gDecoder, gKeys);
    return TakeKey(key);
  }
  return false;
}

bool CallerKeysQueued() { return gNext < gKeys.size(); }

std::int64_t CallerKeysDeadlineMs() {
  switch (CallerKeysPending(gDecoder)) {
    case CallerKeysWait::None: return kNoDeadline;
    case CallerKeysWait::Escape: return gLastByteMs + EscapePauseMs();
    case CallerKeysWait::Sequence: return gLastByteMs + kCallerSequencePauseMs;
  }
  return kNoDeadline;
}

void ResetCallerKeysForTests() {
  gDecoder = CallerKeyDecoder{};
  gKeys.clear();
  gNext = 0;
  gLastByteMs = 0;
}

}  // namespace doorkit

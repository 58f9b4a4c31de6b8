// SPDX-License-Identifier: MIT
// What every wait of the program watches besides what it waits for itself:
// the sysop's keyboard (its bytes are read as they come, so that a key's
// sequence is told apart from keys typed after it, and an unfinished one
// ends at its pause) and the caller's line while output waits for it to take
// more. Each wait asks every source what it wants, sleeps until the first
// of all of it, and tells each source what came (platform/clock.h).
#pragma once

#include <cstdint>

namespace doorkit {

inline constexpr std::int64_t kNoDeadline = INT64_MAX;

// What a source wants a wait to watch now.
struct WaitWant {
  int readFd = -1;                        // bytes to read, or a hang-up
  int writeFd = -1;                       // room for output, or a hang-up
  std::int64_t deadlineMs = kNoDeadline;  // a moment of MonotonicMs()
};

// What the wait found of it.
struct WaitFound {
  bool readable = false;        // readFd has bytes, hung up or failed
  bool writable = false;        // writeFd has room, hung up or failed
  bool deadlinePassed = false;  // the deadline has come
  bool quiet = false;           // readFd was watched and had nothing
};

struct WaitSource {
  void (*want)(WaitWant& want);
  // Acts on what was found (also told when its descriptor was watched and
  // quiet, so that it need not look again until the next wait); true when it
  // came to something (a key, bytes
  // taken by the line). A source readable again and again for nothing (a
  // terminal that keeps sending what is no key) is left out of one wait in
  // every few, so that no wait goes round on it.
  bool (*serve)(const WaitFound& found);
};

// A handful of sources; a source already there stays where it is.
inline constexpr int kMaxWaitSources = 4;
void AddWaitSource(const WaitSource* source);
void RemoveWaitSource(const WaitSource* source);

// For the wait: the sources in the order added, and each one's count of
// waits in a row that found it readable for nothing.
int WaitSourceCount();
const WaitSource* WaitSourceAt(int index);
int& WaitSourceIdleReadiness(int index);

}  // namespace doorkit

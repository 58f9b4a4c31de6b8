// SPDX-License-Identifier: MIT
// Bulk output: DoorWrite to a line against a plain write() loop of the same
// bytes in the same 80-byte pieces, both on a pseudo-terminal whose far end
// is read as fast as it fills. The door's figure is its whole output path
// (the line and the local display, as in a session) and ends when the line
// has taken every byte.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_text.h"
#include "doorkit/door/output.h"
#include "doorkit/door/session.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/terminal_view.h"
#include "doorkit/platform/test_hooks.h"
#include "doorkit/serial/test_hooks.h"
#include "doorkit/serial/transport.h"
#include "tests/support/pty_pair.h"

using namespace doorkit;

namespace {

// A raw pseudo-terminal and a thread that empties its far end.
struct DrainedPty {
  support::PtyPair pair{{.raw = true}};
  const int master = pair.master;
  const int slave = pair.slave;
  const char* const name = pair.name.c_str();
  std::atomic<bool> stop{false};
  std::atomic<long long> received{0};
  std::thread reader;

  DrainedPty() {
    if (!pair.Open()) {
      std::perror("openpty");
      std::abort();
    }
    reader = std::thread([this] {
      char buf[65536];
      while (!stop.load()) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        received += n;
      }
    });
  }
  ~DrainedPty() {
    stop = true;
    reader.join();
  }
};

// Shop screens, cut into pieces of 80 bytes.
std::vector<std::string> Block() {
  std::string all;
  for (int i = 0; i < 8; ++i) all += Joined(ShopScreenPieces());
  constexpr std::size_t kPiece = 80;
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < all.size(); at += kPiece) pieces.push_back(all.substr(at, kPiece));
  return pieces;
}

long long BlockBytes(const std::vector<std::string>& pieces) {
  long long n = 0;
  for (const auto& p : pieces) n += static_cast<long long>(p.size());
  return n;
}

void RunDoor(benchmark::State& state, bool localScreen) {
  DisableTerminalView();
  ResetConsoleForTests();
  DrainedPty pty;
  ResetSerialForTests();
  Door = DoorSession{};
  Door.LocalMode = 0;
  Door.ComPort = 1;
  Door.LocalAnsi = 1;
  Door.LocalScreenOff = localScreen ? 0 : 1;
  SerialUseInternal();
  SerialSetPortDevice(1, pty.name);
  if (!SerialOpen(1)) {
    state.SkipWithError("the pseudo-terminal did not open as COM1");
    return;
  }
  SerialSetSpeed(115200);
  Door.PortOpened = 1;
  const auto pieces = Block();
  for (auto _ : state)
    for (const auto& p : pieces) DoorWrite(p);
  SerialDrain();
  SerialClose(1);
  Door.PortOpened = 0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * BlockBytes(pieces));
}

void BM_DoorWrite_Line(benchmark::State& state) { RunDoor(state, true); }
BENCHMARK(BM_DoorWrite_Line)->UseRealTime();

void BM_DoorWrite_LineLocalScreenOff(benchmark::State& state) { RunDoor(state, false); }
BENCHMARK(BM_DoorWrite_LineLocalScreenOff)->UseRealTime();

// The limit: write() of the same pieces, in the same order, on a blocking line.
void BM_RawWrite_Line(benchmark::State& state) {
  DrainedPty pty;
  const auto pieces = Block();
  for (auto _ : state)
    for (const auto& p : pieces) {
      const char* d = p.data();
      std::size_t left = p.size();
      while (left > 0) {
        ssize_t n = ::write(pty.slave, d, left);
        if (n < 0) {
          state.SkipWithError("write failed");
          return;
        }
        d += n;
        left -= static_cast<std::size_t>(n);
      }
    }
  ::tcdrain(pty.slave);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * BlockBytes(pieces));
}
BENCHMARK(BM_RawWrite_Line)->UseRealTime();

}  // namespace

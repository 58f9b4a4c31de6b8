// SPDX-License-Identifier: MIT
// LocalWriteAnsi on the in-memory screen: the shop's screens, and plain text.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_text.h"
#include "doorkit/door/local_ansi.h"
#include "doorkit/door/session.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/terminal_view.h"
#include "doorkit/platform/test_hooks.h"

using namespace doorkit;

namespace {

// Console, session and parser state are put back before the timed loop, so neither benchmark
// inherits anything from the one run before it.
void RunAnsi(benchmark::State& state, const std::string& text) {
  DisableTerminalView();
  ResetConsoleForTests();
  Door = DoorSession{};
  LocalAnsiReset();
  // Nothing is reset between passes, so each pass starts from the screen the last one left.
  for (auto _ : state) LocalWriteAnsi(text);
  // The rate counts input bytes, escape sequences included.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_LocalWriteAnsi_ShopScreen(benchmark::State& state) {
  std::string screen;
  for (int i = 0; i < 8; ++i) screen += Joined(ShopScreenPieces());
  RunAnsi(state, screen);
}
BENCHMARK(BM_LocalWriteAnsi_ShopScreen);

void BM_LocalWriteAnsi_PlainText(benchmark::State& state) {
  std::string text;
  // 64 lines of 68 bytes, CR LF included, give 4352 bytes a pass.
  for (int i = 0; i < 64; ++i) text += "There is a sign hanging above the door, and a path into the woods.\r\n";
  RunAnsi(state, text);
}
BENCHMARK(BM_LocalWriteAnsi_PlainText);

}  // namespace

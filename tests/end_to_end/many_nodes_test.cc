// SPDX-License-Identifier: MIT
// Many nodes of one KESH directory at once, with the real program: every
// node started in the same moment, each caller on a serial device of its
// own, each buying an animal; then all hang up together. No node waits at
// the lock for more than a moment, every record is written back byte for
// byte, nothing else in player.dat changes and no lock is left.
#include <memory>

#include "fault_fixture.h"

namespace faults {
namespace {

// The sample's own players come first; the nodes' callers are those after
// them, unarmed with 5000 gold each.
constexpr int kFirstCaller = 4;

std::string Nodes(int n) {
  const support::Programs& p = support::BuiltPrograms();
  ScratchDir scratch;
  const std::string dir = scratch.path(), kesh = dir + "/kesh/";
  std::vector<std::unique_ptr<CallerLine>> lines;
  std::string found;
  for (int node = 1; node <= n; ++node) {
    lines.push_back(std::make_unique<CallerLine>());
    if (!lines.back()->Open()) return "no pseudo-terminal for node " + std::to_string(node);
    const std::string nodeDir = dir + "/node" + std::to_string(node);
    fs::create_directories(nodeDir);
    if (!MakeSample(kesh,
                    "--force --players " + std::to_string(kFirstCaller + n) + " --node " + std::to_string(node) +
                        " --player " + std::to_string(kFirstCaller + node - 1) + " --remote " +
                        Quote(nodeDir + "/bbs") + " --device " + Quote(lines.back()->Device()),
                    &found))
      return found;
  }
  const std::string before = ReadFile(kesh + "player.dat");

  std::vector<std::unique_ptr<DoorProcess>> doors;
  for (int node = 1; node <= n; ++node)
    doors.push_back(std::make_unique<DoorProcess>(
        DoorProcess::Options{dir + "/node" + std::to_string(node), {p.binary, std::to_string(node), kesh}, {}, -1}));
  std::vector<std::string> walked(static_cast<std::size_t>(n));
  RunInParallel(
      static_cast<std::size_t>(n),
      [&](std::size_t i) {
        CallerLine& line = *lines[i];
        if (!Walk(line, kBoughtHampster, walked[i]))
          walked[i] = "node " + std::to_string(i + 1) + ": " + walked[i];
      },
      static_cast<std::size_t>(n));
  for (const std::string& w : walked) found += w;
  if (!found.empty()) return found;
  if (fs::exists(kesh + "player.daX")) found += "a lock is held during the visits; ";

  for (auto& line : lines) {
    line->ReleaseSlave();
    line->HangUp();
  }
  for (int node = 1; node <= n; ++node) {
    int rc = doors[static_cast<std::size_t>(node - 1)]->WaitForExit(20);
    if (rc != 0) found += "node " + std::to_string(node) + " ended with " + std::to_string(rc) + "; ";
  }

  std::string expected = before;
  for (int node = 1; node <= n; ++node) {
    const int k = kFirstCaller + node - 1;
    expected = WithHampster(expected, k);
  }
  const std::string now = ReadFile(kesh + "player.dat");
  if (now.size() != expected.size()) {
    found += "player.dat has " + std::to_string(now.size()) + " bytes; ";
  } else {
    for (std::size_t k = 0; k * kPlayerRecordSize < now.size(); ++k)
      if (now.compare(k * kPlayerRecordSize, kPlayerRecordSize, expected, k * kPlayerRecordSize, kPlayerRecordSize))
        found += "record " + std::to_string(k) + " is not as its visit left it; ";
  }
  if (fs::exists(kesh + "player.daX")) found += "the lock file is left; ";
  for (int node = 1; node <= n; ++node)
    for (const char* log : {"ERROR.LOG", "error.log"}) {
      const std::string file = dir + "/node" + std::to_string(node) + "/" + log;
      if (fs::exists(file)) found += "node " + std::to_string(node) + " wrote " + log + ": " + ReadFile(file) + "; ";
    }
  return found;
}

TEST(ManyNodes, AllBuyAndHangUpTogether) {
  if (!support::BuiltPrograms().Ready()) GTEST_FAIL() << support::BuiltPrograms().missing;
  for (int n : {2, 16, 64}) {
    SCOPED_TRACE(std::to_string(n) + " nodes");
    EXPECT_EQ(Nodes(n), "");
  }
}

}  // namespace
}  // namespace faults

// SPDX-License-Identifier: MIT
// Whole visits with the real program: a tmux pane of 80 by 25 for the
// sysop's terminal and, for a remote caller, one whose pseudo-terminal is the
// caller's line; a sample KESH directory made by the sysop's generator in a
// private temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "hostfiles/player_record.h"
#include "support/programs.h"
#include "support/scratch_dir.h"
#include "support/tmux.h"

namespace visit {

namespace fs = std::filesystem;

inline std::string Quote(const std::string& s) { return support::ShellQuote(s); }

using support::ReadFile;

// Runs a shell command; its output.
inline std::string Output(const std::string& cmd) { return support::ShellOutput(cmd); }

// Row n (1-based) of a captured screen.
inline std::string Row(const std::string& screen, int n) {
  std::istringstream in(screen);
  std::string line;
  for (int i = 1; std::getline(in, line); ++i)
    if (i == n) return line;
  return "";
}

// The captured screen (with its colour sequences) sets the SGR colour code
// somewhere, alone or among other parameters.
inline bool HasForeground(const std::string& coloured, int sgr) {
  const std::string wanted = std::to_string(sgr);
  for (std::size_t at = coloured.find("\x1b["); at != std::string::npos; at = coloured.find("\x1b[", at + 2)) {
    std::size_t end = coloured.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || coloured[end] != 'm') continue;
    std::stringstream params(coloured.substr(at + 2, end - at - 2));
    for (std::string p; std::getline(params, p, ';');)
      if (p == wanted) return true;
  }
  return false;
}

using support::Poll;

class VisitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const support::Programs& programs = support::BuiltPrograms();
    if (!programs.Ready()) GTEST_FAIL() << programs.missing;
    binary_ = programs.binary;
    dir_ = scratch_.path();
    kesh_ = dir_ + "/kesh/";
    drop_ = dir_ + "/bbs";
  }

  // The generator with the options; the KESH directory's player.dat as made.
  void MakeKesh(const std::string& options = "") {
    std::string why;
    ASSERT_TRUE(support::MakeSample(kesh_, options, &why)) << why;
    before_ = ReadFile(kesh_ + "player.dat");
    ASSERT_EQ(before_.size(), 4 * kPlayerRecordSize);
  }
  // The sysop's terminal runs the door for node 1 from the scratch directory.
  void StartDoor() { ASSERT_TRUE(sysop_.Start(Quote(binary_) + " 1 " + Quote(kesh_))); }
  // A second terminal for the caller; its pseudo-terminal is the line.
  std::string StartCaller() {
    EXPECT_TRUE(caller_.Start("sleep 300"));
    std::string tty = caller_.Display("#{pane_tty}");
    EXPECT_EQ(tty.rfind("/dev/", 0), 0u) << tty;
    return tty;
  }

  // player.dat as it must be after record 0 bought the Angry Hampster.
  std::string AfterHampster() const {
    PlayerRecord r;
    std::copy(before_.begin(), before_.begin() + kPlayerRecordSize, r.bytes.begin());
    SetGold(r, Gold(r) - 200);
    SetStrength(r, static_cast<std::int16_t>(Strength(r) + 5));
    SetWeaponNumber(r, 1);
    SetWeaponName(r, "Angry Hampster");
    return std::string(reinterpret_cast<const char*>(r.bytes.data()), kPlayerRecordSize) +
           before_.substr(kPlayerRecordSize);
  }

  // From "Shall you enter?" to the menu after buying the Angry Hampster.
  static void EnterAndBuyHampster(support::TmuxPane& t) {
    ASSERT_TRUE(t.WaitFor("Shall you enter?")) << t.Screen();
    t.Type("y");
    ASSERT_TRUE(t.WaitFor("<MORE>")) << t.Screen();
    t.Type(" ");
    ASSERT_TRUE(t.WaitFor("What do you wish to do?")) << t.Screen();
    t.Type("b");
    ASSERT_TRUE(t.WaitFor("What do you wish to buy?")) << t.Screen();
    t.Type("a");
    ASSERT_TRUE(t.WaitFor("Buy the Angry Hampster?")) << t.Screen();
    t.Type("y");
    ASSERT_TRUE(t.WaitFor("Thank you! I know you'll be so happy")) << t.Screen();
    t.Type(" ");
    ASSERT_TRUE(t.WaitFor("What do you wish to do?")) << t.Screen();
  }

  void ExpectSavedAndUnlocked(const std::string& expected) const {
    EXPECT_TRUE(ReadFile(kesh_ + "player.dat") == expected) << "player.dat differs from what the visit made";
    EXPECT_FALSE(fs::exists(kesh_ + "player.daX"));
  }

  support::ScratchDir scratch_{"zz_visit"};
  std::string binary_, dir_, kesh_, drop_, before_;
  // The sysop's terminal, and a remote caller's.
  support::TmuxPane sysop_{scratch_.path()}, caller_{scratch_.path()};
};

}  // namespace visit

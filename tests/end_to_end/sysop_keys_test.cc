// SPDX-License-Identifier: MIT
// The sysop's keys during a real visit: the door runs in a tmux pane (the
// sysop's terminal) and the caller is on a pseudo-terminal that the test
// holds. F10 ejects the caller with the visit's changes saved; F7 gives the
// caller five more minutes on the status line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "hostfiles/player_record.h"
#include "support/programs.h"
#include "support/pty_pair.h"
#include "support/scratch_dir.h"
#include "tmux_pane.h"

namespace {

namespace fs = std::filesystem;

class SysopKeysEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const support::Programs& programs = support::BuiltPrograms();
    if (!programs.Ready()) GTEST_FAIL() << programs.missing;
    binary_ = programs.binary;
    ASSERT_TRUE(line_.Open());
  }

  std::string Kesh() const { return dir_ + "/kesh/"; }

  // A sample KESH directory: player 1 (800 gold, a Doberman, strength 35) on
  // node 1, calling in on the pseudo-terminal with 60 minutes.
  void MakeSample() {
    fs::create_directory(dir_ + "/drop");
    std::string why;
    ASSERT_TRUE(support::MakeSample(
        Kesh(), "-n 1 -p 1 -t 60 -r " + TmuxPane::Quote(dir_ + "/drop") + " -D " + TmuxPane::Quote(line_.name), &why))
        << why;
  }
  std::string StartCommand() const {
    return "cd " + TmuxPane::Quote(dir_) + " && " + TmuxPane::Quote(binary_) + " 1 " + TmuxPane::Quote(Kesh());
  }

  // What the caller has received so far.
  const std::string& Caller() {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(line_.master, buf, sizeof buf)) > 0) received_.append(buf, static_cast<std::size_t>(n));
    return received_;
  }
  // Waits until the caller has received the text count times in all.
  bool CallerSees(const std::string& text, int count = 1, int seconds = 15) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      const std::string& all = Caller();
      int found = 0;
      for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++found;
      if (found >= count) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  void CallerTypes(const std::string& keys) { ASSERT_TRUE(line_.Write(keys)); }

  // The minutes of the clock on the sysop's status line, or -1.
  static int ClockMinutes(const std::string& screen) {
    std::size_t end = screen.find_last_not_of("\n ");
    if (end == std::string::npos) return -1;
    std::size_t start = screen.rfind('\n', end);
    std::string last = screen.substr(start == std::string::npos ? 0 : start + 1, end - start);
    if (last.size() < 74) return -1;
    return std::atoi(last.substr(73).c_str());
  }

  support::ScratchDir scratch_{"zz_e2e_keys"};
  std::string binary_, dir_ = scratch_.path();
  // The caller's line: the door opens the slave as COM1.
  support::PtyPair line_{{.nonBlockingMaster = true}};
  std::string received_;
};

TEST_F(SysopKeysEndToEnd, F10EjectsTheCallerAndTheVisitIsSaved) {
  MakeSample();
  PlayerRecord before;
  ReadPlayerRecord(Kesh() + "player.dat", 1, before);
  ASSERT_EQ(Gold(before), 800);
  ASSERT_EQ(WeaponNumber(before), 4);

  TmuxPane pane(dir_);
  ASSERT_TRUE(pane.Start(StartCommand()));
  ASSERT_TRUE(CallerSees("Shall you enter?")) << pane.Screen() << Caller();
  CallerTypes("Y");
  ASSERT_TRUE(CallerSees("MORE")) << Caller();
  CallerTypes(" ");
  ASSERT_TRUE(CallerSees("What do you wish to do?")) << Caller();
  CallerTypes("S");
  ASSERT_TRUE(CallerSees("Sell your")) << Caller();
  CallerTypes("Y");
  ASSERT_TRUE(CallerSees("MORE", 2)) << Caller();
  CallerTypes(" ");
  ASSERT_TRUE(CallerSees("What do you wish to do?", 2)) << Caller();
  ASSERT_TRUE(pane.WaitFor("What do you wish to do?")) << pane.Screen();

  pane.Keys("F10");
  EXPECT_TRUE(CallerSees("The SYSOP has terminated the game and is returning you to the BBS!")) << Caller();
  EXPECT_EQ(pane.WaitForExit(), 0) << pane.Screen();

  PlayerRecord after;
  ReadPlayerRecord(Kesh() + "player.dat", 1, after);
  EXPECT_EQ(Gold(after), 5800);
  EXPECT_EQ(WeaponNumber(after), 0);
  EXPECT_EQ(WeaponName(after), "Foul Language");
  EXPECT_EQ(Strength(after), Strength(before) - 30);
  EXPECT_FALSE(fs::exists(Kesh() + "player.daX")) << "the lock is gone";
}

TEST_F(SysopKeysEndToEnd, F7ShowsFiveMoreMinutes) {
  MakeSample();
  TmuxPane pane(dir_);
  ASSERT_TRUE(pane.Start(StartCommand()));
  ASSERT_TRUE(CallerSees("Shall you enter?")) << pane.Screen() << Caller();
  ASSERT_TRUE(pane.WaitFor("The Zez Erad - Node 1")) << pane.Screen();
  int minutes = ClockMinutes(pane.Screen());
  ASSERT_GE(minutes, 58) << pane.Screen();
  ASSERT_LE(minutes, 60) << pane.Screen();

  pane.Keys("F7");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  int shown = minutes;
  while (shown < minutes + 4 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    shown = ClockMinutes(pane.Screen());
  }
  EXPECT_GE(shown, minutes + 4) << pane.Screen();
  EXPECT_LE(shown, minutes + 5) << pane.Screen();

  // The caller never saw the key; the visit goes on and ends as usual.
  CallerTypes("N");
  EXPECT_TRUE(CallerSees("You turn, and run back to the realm.")) << Caller();
  EXPECT_TRUE(CallerSees("MORE")) << Caller();
  CallerTypes(" ");
  EXPECT_EQ(pane.WaitForExit(), 0) << pane.Screen();
}

}  // namespace

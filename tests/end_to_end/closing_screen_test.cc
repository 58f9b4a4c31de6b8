// SPDX-License-Identifier: MIT
// The visit's last screen, with the real program: the sysop ends the visit
// while the caller reads nothing, and a board that looks for the door's end
// before it reads what the door wrote still gets the closing screen whole.
#include <sys/select.h>

#include <chrono>

#include "fault_fixture.h"

namespace faults {
namespace {

class ClosingScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!support::BuiltPrograms().Ready()) GTEST_FAIL() << support::BuiltPrograms().missing;
    dir_ = scratch_.path();
    kesh_ = dir_ + "/kesh/";
  }
  ScratchDir scratch_{"zz_closing_screen"};
  std::string dir_, kesh_;
};

// The caller's terminal stops reading while the door writes screens: the
// door's write waits for the line, and the sysop's F10 still ends the visit
// at once (the record saved within a few seconds, however little the caller
// reads); the eject notice then reaches the caller once it reads again.
TEST_F(ClosingScreen, CallerStopsReadingWhileTheSysopPressesF10) {
  CallerLine line;
  std::string why;
  // Player 1 carries a Doberman and has 800 gold.
  ASSERT_TRUE(MakeSample(kesh_, "-p 1 --remote " + Quote(dir_ + "/bbs") + " --device " + Quote(line.Device()), &why))
      << why;
  support::TmuxPane sysop(dir_);
  ASSERT_TRUE(sysop.Start(Quote(support::BuiltPrograms().binary) + " 1 " + Quote(kesh_)));
  const std::vector<Step> sell = Then(kToMenu, {{"s", "Sell your"}, {"y", "<MORE>"}, {" ", "What do you wish to do? [K]:"}});
  ASSERT_TRUE(Walk(line, sell, why)) << why;
  ASSERT_TRUE(sysop.WaitFor("What do you wish to do?")) << sysop.Screen();
  // Price list after price list, and the caller reads none of them.
  std::string keys;
  for (int i = 0; i < 40; ++i) keys += "b0";
  line.Send(keys);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  sysop.Keys("F10");
  const auto pressed = std::chrono::steady_clock::now();
  auto saved = [&] {
    PlayerRecord r;
    ReadPlayerRecord(kesh_ + "player.dat", 1, r);
    return Gold(r) == 5800 && WeaponNumber(r) == 0 && !fs::exists(kesh_ + "player.daX");
  };
  EXPECT_TRUE(support::Poll(saved, 4)) << "the visit was not ended in time: " << sysop.Screen();
  const auto took = std::chrono::steady_clock::now() - pressed;
  EXPECT_LT(took, std::chrono::seconds(4));
  EXPECT_TRUE(line.WaitFor("The SYSOP has terminated the game and is returning you to the BBS!", 15)) << line.Text();
  EXPECT_EQ(sysop.WaitForExit(), 0) << sysop.Screen();
}

// A board's pump that waits for the door's output, then asks whether the door
// has ended before it reads (and stops reading when it has), 20 ms apart, as
// WWIV 5's does: the closing screen after a kick reaches the caller whole.
TEST_F(ClosingScreen, ABoardThatLooksForTheEndFirstGetsTheWholeClosingScreen) {
  std::string why;
  ASSERT_TRUE(MakeSample(kesh_, "--remote " + Quote(dir_ + "/bbs") + " --fossil", &why)) << why;
  support::PtyPair pty({.nonBlockingMaster = true});
  ASSERT_TRUE(pty.Open());
  const int err = ::open((dir_ + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  DoorProcess door({dir_, {support::BuiltPrograms().binary, "1", kesh_}, {}, pty.slave}, {err, {}});
  if (err >= 0) ::close(err);
  pty.CloseSlave();

  // The caller's answers, each sent once its prompt has come.
  const std::pair<const char*, const char*> script[] = {
      {"\x1b[6n", "\x1b[24;80R"}, {"Shall you enter?", "y"}, {"<MORE>", " "}, {"What do you wish to do?", "k"}};
  std::size_t next = 0;
  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << Visible(received);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(pty.master, &readable);
    timeval second{1, 0};
    (void)::select(pty.master + 1, &readable, nullptr, nullptr, &second);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!door.Running()) break;  // the door has ended: nothing more is read
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    char buf[4096];
    const ssize_t n = ::read(pty.master, buf, sizeof buf);
    if (n > 0) received.append(buf, static_cast<std::size_t>(n));
    // The request as it was sent, the prompts as the caller sees them.
    const std::string seen = next == 0 ? received : Visible(received);
    if (next < std::size(script) && seen.find(script[next].first) != std::string::npos) {
      (void)pty.Write(script[next].second);
      ++next;
    }
  }
  EXPECT_EQ(door.WaitForExit(), 0);
  const std::string seen = Visible(received);
  EXPECT_NE(seen.find("You kick Rahkar as hard as you can and run like hell."), std::string::npos) << seen;
  EXPECT_NE(seen.find("*** Hold On ***"), std::string::npos) << seen;
}

}  // namespace
}  // namespace faults

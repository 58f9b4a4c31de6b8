// SPDX-License-Identifier: MIT
// The sysop's tools beside the program: the sample generator adding a node
// to a KESH directory that is in use, and the player-record printer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/programs.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using support::ReadFile;
using support::ShellOutput;
using support::ShellQuote;

std::string Tool(const std::string& name) {
  return (fs::path(support::BuiltPrograms().binary).parent_path() / "tools" / name).string();
}

// The tool's output and its exit code, stderr included.
std::string Output(const std::string& command) { return ShellOutput(command + " 2>&1; echo rc=$?"); }

class SampleTools : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!support::BuiltPrograms().Ready()) GTEST_FAIL() << support::BuiltPrograms().missing;
    std::string why;
    ASSERT_TRUE(support::MakeSample(kesh_, "", &why)) << why;
  }
  support::ScratchDir scratch_{"zz_tools"};
  std::string kesh_ = scratch_.path() + "/kesh/";
};

// A game in use: its players and its module list stay byte for byte as they
// are while node 2 is added; a player the file does not hold, and files of
// the node that are there already, are refused.
TEST_F(SampleTools, AddingANodeLeavesTheGameAlone) {
  std::string players = ReadFile(kesh_ + "player.dat");
  players[109] = 'X';  // the game has moved on since the sample was made
  std::ofstream(kesh_ + "player.dat", std::ios::binary) << players;
  const std::string modules = ReadFile(kesh_ + "3rdparty.dat");
  const std::string add = ShellQuote(support::BuiltPrograms().generator) + " --add-node --node 2 --player 3 --remote " +
                          ShellQuote(scratch_.path() + "/bbs2") + " --fossil " + ShellQuote(kesh_);
  const std::string out = Output(add);
  EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
  EXPECT_TRUE(ReadFile(kesh_ + "player.dat") == players);
  EXPECT_EQ(ReadFile(kesh_ + "3rdparty.dat"), modules);
  EXPECT_EQ(ReadFile(kesh_ + "info.2").substr(0, 3), "3\r\n");
  EXPECT_NE(ReadFile(kesh_ + "node2.dat").find("FOSSIL\r\n"), std::string::npos);
  EXPECT_NE(ReadFile(scratch_.path() + "/bbs2/DOOR.SYS").find("Marrek Goldhand"), std::string::npos);

  EXPECT_NE(Output(add).find("exists; not overwritten"), std::string::npos);
  const std::string beyond = Output(ShellQuote(support::BuiltPrograms().generator) + " --add-node --node 3 --player 4 " +
                                 ShellQuote(kesh_));
  EXPECT_NE(beyond.find("the player must be one of the 4 records of"), std::string::npos) << beyond;
  EXPECT_FALSE(fs::exists(kesh_ + "node3.dat"));
}

TEST_F(SampleTools, PlayerRecordsAsTheShopSeesThem) {
  const std::string all = Output(ShellQuote(Tool("show_player")) + " " + ShellQuote(kesh_));
  EXPECT_NE(all.find("player.dat: 4 records of 236 bytes\n"), std::string::npos) << all;
  EXPECT_NE(all.find("record 1: weapon 4 \"Doberman\", gold 800, strength 35, sex 5 (female)\n"), std::string::npos)
      << all;
  EXPECT_NE(all.find("rc=0"), std::string::npos);
  const std::string one = Output(ShellQuote(Tool("show_player")) + " " + ShellQuote(kesh_ + "player.dat") + " 3");
  EXPECT_NE(one.find("record 3: weapon 0 \"Foul Language\", gold 2000000, strength 60, sex 0 (male)\nrc=0"),
            std::string::npos)
      << one;
  EXPECT_EQ(one.find("record 0"), std::string::npos) << one;
  EXPECT_NE(Output(ShellQuote(Tool("show_player")) + " " + ShellQuote(kesh_) + " 4").find("no record 4"),
            std::string::npos);
}

}  // namespace

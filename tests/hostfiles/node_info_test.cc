// SPDX-License-Identifier: MIT
// KESH's info.<node>: fourteen lines of at most thirty characters.
#include "hostfiles/node_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/test_hooks.h"
#include "support/scratch_dir.h"

using namespace doorkit;

namespace {

namespace fs = std::filesystem;

// Read() puts a test's bytes into a scratch directory and parses them into a fresh NodeInfo, so
// nothing carries over between two reads in one test. Stops are made to throw, which lets the
// missing file be checked through Termination().
class NodeInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetStopThrowsForTests(true);
    ResetProgramStopForTests();
  }
  void TearDown() override { SetStopThrowsForTests(false); }
  // The name only sets what the file is called on disk; the path asked for is info.3 in every
  // case.
  NodeInfo Read(const std::string& contents, const std::string& name = "info.3") {
    std::ofstream(dir_ + name, std::ios::binary) << contents;
    NodeInfo info;
    ReadNodeInfo(dir_ + "info.3", info);
    return info;
  }
  support::ScratchDir scratch_{"zz_nodeinfo"};
  std::string dir_ = scratch_.slash();
};

TEST_F(NodeInfoTest, ShortFileLeavesTheOtherLinesEmpty) {
  NodeInfo info = Read("5\r\n");
  EXPECT_EQ(info.lines[0].view(), "5");
  for (std::size_t i = 1; i < 14; ++i) EXPECT_TRUE(info.lines[i].empty()) << i;

  EXPECT_TRUE(Read("").lines[0].empty());
}

TEST_F(NodeInfoTest, LongLineIsCutAndItsRestSkipped) {
  std::string forty(40, 'n');
  // Characters 30 to 39 become the marker, leaving thirty n's in front. Checking the seventh line
  // as well shows that the cut-off rest is not taken for a line of its own.
  forty.replace(30, 10, "REST-OF-IT");
  NodeInfo info = Read("1\r\n2\r\n3\r\n4\r\n5\r\n" + forty + "\r\nseventh\r\n");
  EXPECT_EQ(info.lines[5].view(), std::string(30, 'n'));
  EXPECT_EQ(info.lines[6].view(), "seventh");
}

TEST_F(NodeInfoTest, FourteenLinesAreReadAndNoMore) {
  std::string text;
  for (int i = 1; i <= 16; ++i) text += "line " + std::to_string(i) + "\r\n";
  NodeInfo info = Read(text);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(info.lines[static_cast<std::size_t>(i)].view(), "line " + std::to_string(i + 1));
}

// The literal is split after \x1A because the e behind it would otherwise be read as another hex
// digit. Four lines come before or at Ctrl-Z, so lines[4] stays empty although e and f follow.
TEST_F(NodeInfoTest, LineEndsAndCtrlZ) {
  // LF alone and CR alone end lines as CR LF does; Ctrl-Z ends the text.
  NodeInfo info = Read("7\nb\rc\r\nd\x1A" "e\r\nf\r\n");
  EXPECT_EQ(info.lines[0].view(), "7");
  EXPECT_EQ(info.lines[1].view(), "b");
  EXPECT_EQ(info.lines[2].view(), "c");
  EXPECT_EQ(info.lines[3].view(), "d");
  EXPECT_TRUE(info.lines[4].empty());
}

TEST_F(NodeInfoTest, NameDifferingInCaseIsFound) {
  EXPECT_EQ(Read("12\r\n", "INFO.3").lines[0].view(), "12");
}

TEST_F(NodeInfoTest, MissingFileIsFault2) {
  NodeInfo info;
  try {
    ReadNodeInfo(dir_ + "info.9", info);
    // Reached only if the call returns normally, which would otherwise let the test pass without
    // checking anything.
    FAIL() << "no stop";
  } catch (const ProgramStopped& stop) {
    EXPECT_TRUE(Termination().fault);
    EXPECT_EQ(stop.exitCode, 2);
  }
}

}  // namespace

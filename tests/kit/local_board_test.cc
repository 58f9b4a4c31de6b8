// SPDX-License-Identifier: MIT
// The local board (tools/local_board): what it takes off a connection it
// hands over, and whole visits of the shop through it
// by a telnet caller on both of a Linux board's routes, a hang-up, nodes
// given out one per caller, and the board closing with callers on it.
#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

#include "doorkit/serial/telnet.h"
#include "end_to_end/visit_fixture.h"
#include "handover.h"
#include "support/local_board.h"
#include "support/telnet_caller.h"

using namespace doorkit;

namespace {

using board::LeadingTelnetCommands;
using telnet::kDo, telnet::kIac, telnet::kSb, telnet::kSe, telnet::kWill;
using support::TelnetCaller;
namespace fs = std::filesystem;

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// What the board takes off a connection before it hands it to a door: the
// client's answers, never a key nor half a command.
TEST(BoardHandover, OnlyWholeLeadingCommandsAreTakenOffAConnection) {
  EXPECT_EQ(LeadingTelnetCommands(B({kIac, kDo, 1, kIac, 241, 'y'})), 5u);
  EXPECT_EQ(LeadingTelnetCommands(B({kIac, kDo})), 0u);                        // the option is still to come
  EXPECT_EQ(LeadingTelnetCommands(B({kIac, kIac, 'y'})), 0u);                  // a key 0xFF
  EXPECT_EQ(LeadingTelnetCommands(B({kIac, kSb, 24, kIac, kIac, kSe})), 0u);   // the SE is data: not ended
  EXPECT_EQ(LeadingTelnetCommands(B({kIac, kSb, 24, 0, kIac, kSe, 'k'})), 6u);
}

// The board run as a sysop runs it, with the shop as its door; the telnet
// caller is the test's.
class LocalBoardVisit : public visit::VisitTest {
 protected:
  void TearDown() override {
    board_.Stop();
    visit::VisitTest::TearDown();
  }

  std::string BoardProgram() const {
    return (fs::path(binary_).parent_path() / "tools" / "local_board" / "zezerad-local-board").string();
  }
  bool StartBoard(const std::vector<std::string>& options, const std::vector<std::string>& door) {
    return board_.Start(BoardProgram(), options, door, dir_ + "/board.out");
  }
  int Call() const { return board_.Call(); }
  std::string Log() const { return board_.Log(); }
  bool LogSays(const std::string& what) const { return board_.LogSays(what); }

  support::LocalBoard board_;
};

// The stdio route: the shop on the board's pseudo-terminal with DOOR.SYS
// and FOSSIL; the caller hangs up and the board's SIGHUP ends the visit.
TEST_F(LocalBoardVisit, StdioRouteVisitEndsByTheHangUpSignal) {
  MakeKesh("--remote " + visit::Quote(drop_ + "/node1") + " --fossil");
  ASSERT_TRUE(StartBoard({"--drop", drop_, "--cwd", kesh_}, {binary_, "{node}", kesh_})) << Log();
  TelnetCaller caller(Call());
  ASSERT_TRUE(caller.WaitFor("Shall you enter?")) << caller.Text() << Log();
  // The board offered what boards offer, once, before the door's first text.
  const std::vector<std::string> offers = {B({kIac, kWill, 1}), B({kIac, kWill, 3}), B({kIac, kWill, 0}),
                                           B({kIac, kDo, 0}), B({kIac, kDo, 3})};
  EXPECT_EQ(caller.Commands(), offers);
  EXPECT_TRUE(fs::exists(drop_ + "/node1/DOOR.SYS"));
  caller.Send(B({kIac, kDo, 1, kIac, kDo, 3, kIac, kDo, 0, kIac, kWill, 0}));
  support::EnterAndBuyHampster(caller);
  caller.HangUp();
  ASSERT_TRUE(LogSays("node 1: the door ended with exit code 0")) << Log();
  ExpectSavedAndUnlocked(AfterHampster());
  EXPECT_FALSE(fs::exists(drop_ + "/node1/DOOR.SYS"));
}

// The socket route: the shop inherits the caller's socket with DOOR32.SYS,
// the visit ends in the shop, and the caller is back at the board.
TEST_F(LocalBoardVisit, SocketRouteVisitEndsInTheShop) {
  MakeKesh();
  std::ofstream(kesh_ + "node1.dat", std::ios::binary)
      << "BBSTYPE DOOR32\r\nBBSDROP " << drop_ << "/node1\r\nSTATUS ON\r\n";
  ASSERT_TRUE(StartBoard({"--io", "socket", "--drop", drop_, "--cwd", kesh_}, {binary_, "{node}", kesh_})) << Log();
  TelnetCaller caller(Call());
  ASSERT_TRUE(caller.WaitFor("Shall you enter?")) << caller.Text() << Log();
  caller.Send(B({kIac, kDo, 1, kIac, kDo, 3, kIac, kDo, 0, kIac, kWill, 0}));
  support::EnterAndBuyHampster(caller);
  caller.Send("k");
  ASSERT_TRUE(caller.WaitFor("Back at the board")) << caller.Text() << Log();
  EXPECT_TRUE(LogSays("node 1: the door ended with exit code 0")) << Log();
  ExpectSavedAndUnlocked(AfterHampster());
  EXPECT_FALSE(fs::exists(drop_ + "/node1"));  // the board made the node's directory, and removed it
}

// A node for each caller while it is on, the drop file's path in the door's
// arguments, no node beyond the last, and a board that closes hangs its
// callers up and takes its drop files with it.
TEST_F(LocalBoardVisit, OneNodePerCallerAndTheBoardClosesInOrder) {
  const std::string door = "echo node {node} at {dropfile}; head -n 1 {dropfile}; exec sleep 300";
  ASSERT_TRUE(StartBoard({"--nodes", "2", "--drop", drop_}, {"/bin/sh", "-c", door})) << Log();
  TelnetCaller first(Call()), second(Call());
  EXPECT_TRUE(first.WaitFor("node 1 at " + drop_ + "/node1/DOOR.SYS\nCOM1:")) << first.Text();
  EXPECT_TRUE(second.WaitFor("node 2 at " + drop_ + "/node2/DOOR.SYS\nCOM1:")) << second.Text();
  TelnetCaller third(Call());
  EXPECT_TRUE(third.WaitFor("All nodes are busy")) << third.Text();

  board_.Signal(SIGTERM);
  EXPECT_TRUE(first.WaitFor("Back at the board")) << first.Text();
  EXPECT_TRUE(second.WaitFor("Back at the board")) << second.Text();
  EXPECT_EQ(board_.WaitForExit(), 0) << Log();
  EXPECT_NE(Log().find("node 1: the door was ended by signal 1"), std::string::npos) << Log();
  EXPECT_FALSE(fs::exists(drop_));
}

}  // namespace

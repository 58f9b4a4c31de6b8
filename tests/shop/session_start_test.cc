// SPDX-License-Identifier: MIT
// The session's start-up and the module's exit handler on the fakes: which
// handlers run for a stop at each stage, the guard on the write-back, the
// relock's full stale wait, and a stop from inside the module's handler.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "doorkit/door/session.h"
#include "doorkit/platform/clock.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/file_lookup.h"
#include "doorkit/platform/keyboard.h"
#include "doorkit/platform/program_path.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/test_hooks.h"
#include "doorkit/serial/transport.h"
#include "hostfiles/player_record.h"
#include "shop/module_main.h"
#include "shop/module_state.h"
#include "shop/visit_log.h"
#include "support/console_text.h"
#include "support/door_state.h"
#include "support/scratch_dir.h"

using namespace doorkit;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> gRan;
void EarlierHandler() { gRan.push_back("earlier"); }
void FakeDoorHandler() { gRan.push_back("door"); }

using support::ReadFile;


// Two players: record 0 unarmed with 5000 gold, record 1 carrying weapon 4.
std::string TwoPlayers() {
  std::string bytes;
  for (int i = 0; i < 2; ++i) {
    PlayerRecord r;
    for (std::size_t b = 0; b < kPlayerRecordSize; ++b) r.bytes[b] = static_cast<std::uint8_t>(b * 7 + i);
    SetWeaponNumber(r, static_cast<std::int16_t>(i == 0 ? 0 : 4));
    SetWeaponName(r, i == 0 ? "Foul Language" : "Doberman");
    SetGold(r, 5000);
    SetStrength(r, 20);
    bytes.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
  }
  return bytes;
}

class SessionStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace("zz_session");
    dir_ = scratch_->path();
    kesh_ = dir_ + "/kesh/";
    fs::create_directory(kesh_);
    cwd_.emplace(dir_);  // ERROR.LOG and error.log go here
    support::ResetDoorState({12, 0, 0, 0});
    Door = DoorSession{};
    Module = ModuleState{};
    gRan.clear();
    InstallExitHandler(EarlierHandler);
    char prog[] = "ZEZERAD";
    char node[] = "1";
    std::string hostArg = kesh_;
    std::vector<char> host(hostArg.begin(), hostArg.end());
    host.push_back('\0');
    char* argv[] = {prog, node, host.data(), nullptr};
    SetDoorArguments(3, argv);
  }
  void TearDown() override {
    support::RestoreDoorState();
    cwd_.reset();
    scratch_.reset();
  }

  void WriteFile(const std::string& name, const std::string& contents) const {
    std::ofstream(kesh_ + name, std::ios::binary) << contents;
  }
  void WriteKesh(const std::string& record = "0") const {
    WriteFile("node1.dat", "BBSTYPE LOCAL\r\nSTATUS ON\r\n");
    WriteFile("info.1", record + "\r\n\r\n\r\n\r\n\r\n`%Brannoc `4the `%Bold\r\n");
    WriteFile("player.dat", TwoPlayers());
  }

  // Runs a session on the scripted keys (the local logon first); the exit code.
  int Run(const std::string& keys) {
    PushTestKeys(keys);
    return support::StopCode([this] { SessionStart("1", kesh_.c_str()); });
  }

  std::optional<support::ScratchDir> scratch_;
  std::string dir_, kesh_;
  std::optional<support::WorkingDir> cwd_;
};

// Logon as the sysop, enter, buy the Angry Hampster, kick Rahkar.
const std::string kBuyAndKick = "\rY BAY K";

TEST_F(SessionStartTest, VisitWritesThePurchaseBackAndReleasesTheLock) {
  WriteKesh();
  std::string before = ReadFile(kesh_ + "player.dat");
  EXPECT_EQ(Run(kBuyAndKick), 0);

  PlayerRecord expected;
  std::copy(before.begin(), before.begin() + kPlayerRecordSize, expected.bytes.begin());
  SetGold(expected, 4800);
  SetWeaponNumber(expected, 1);
  SetWeaponName(expected, "Angry Hampster");
  SetStrength(expected, 25);
  std::string after = ReadFile(kesh_ + "player.dat");
  EXPECT_EQ(after.substr(0, kPlayerRecordSize),
            std::string(reinterpret_cast<const char*>(expected.bytes.data()), kPlayerRecordSize));
  EXPECT_EQ(after.substr(kPlayerRecordSize), before.substr(kPlayerRecordSize));
  EXPECT_FALSE(fs::exists(kesh_ + "player.daX"));
  EXPECT_FALSE(fs::exists(dir_ + "/ERROR.LOG"));
  EXPECT_EQ(gRan, std::vector<std::string>{"earlier"});
  EXPECT_TRUE(Module.PlayerRead);

  // What the session set on the door after its start.
  EXPECT_EQ(Door.FirstName.str(), "Brannoc the Bold");
  EXPECT_EQ(Door.DoorTitle.str(), "The Zez Erad");
  EXPECT_EQ(Door.TimeoutText.str(), "**** TIMEOUT ****");
  EXPECT_EQ(Door.StatusFore, 14);
  EXPECT_EQ(Door.StatusBack, 1);
  EXPECT_EQ(Door.NodeNumber, 1);
  EXPECT_EQ(Door.LocalAnsi, 1);
}

// A stop at each stage of the start-up: what it leaves behind.
TEST_F(SessionStartTest, StopsAtEachStageOfTheStartUp) {
  struct Case {
    const char* name;
    const char* missing;  // file of the KESH directory removed before the run
    const char* record;   // line 1 of info.1
    int exitCode;
    const char* logged;   // what ERROR.LOG holds (any letter case), or null for none
    // The message on the screen: the KESH directory's path between the two
    // parts (nullptr for none).
    const char* before;
    const char* after;
  };
  // A fault before the module's handler is recorded by the program's last
  // handler, which only the program installs.
  const Case cases[] = {
      {"control file", "node1.dat", "0", 0, "ZEZERAD - Node 1 - 2026-12-22 12:00:00\r\nERROR: Configuration file, ",
       "Configuration file, ", "node1.dat, is missing!"},
      {"node information", "info.1", "0", 2, nullptr, nullptr, nullptr},
      {"player file", "player.dat", "0", 0, "player.dat does not exist!\r\n", "", "player.dat does not exist!"},
      {"record past the end", nullptr, "7", 100, "While reading record 7 of ", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) SetUp();  // a fresh directory and state for each stage
    WriteKesh(c.record);
    if (c.missing) fs::remove(kesh_ + c.missing);
    std::string before = fs::exists(kesh_ + "player.dat") ? ReadFile(kesh_ + "player.dat") : "";
    EXPECT_EQ(Run("\r"), c.exitCode);
    if (fs::exists(kesh_ + "player.dat")) {
      EXPECT_EQ(ReadFile(kesh_ + "player.dat"), before);
    }
    EXPECT_FALSE(fs::exists(kesh_ + "player.daX"));
    const std::string log = ReadFile(LookupFile(dir_ + "/", "ERROR.LOG"));
    if (c.logged) {
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    } else {
      EXPECT_EQ(log, "");
    }
    if (c.before) {
      // The path makes the message as long as the temporary directory's
      // path: it may run over the end of a row.
      const std::string message = c.before + kesh_ + c.after;
      EXPECT_TRUE(support::ScreenShowsWrapped(message)) << message;
    }
    EXPECT_EQ(gRan, std::vector<std::string>{"earlier"});
    EXPECT_FALSE(Module.PlayerRead);
    if (&c != std::end(cases) - 1) TearDown();
  }
}

TEST_F(SessionStartTest, MissingPlayerFileIsReportedTwice) {
  WriteKesh();
  fs::remove(kesh_ + "player.dat");
  EXPECT_EQ(Run("\r"), 0);
  std::string log = ReadFile(dir_ + "/error.log");
  const std::string line = kesh_ + "player.dat Did Not Exist!\r\n";
  const std::string record = "ZEZERAD - Node 1 - 2026-12-22 12:00:00\r\n" + kesh_ + "player.dat does not exist!\r\n";
  EXPECT_EQ(log, line + record + line + record);
  EXPECT_FALSE(fs::exists(kesh_ + "player.dat"));
}

// The handler on its own, with a fake door handler behind it.
class ModuleExitHandlerTest : public SessionStartTest {
 protected:
  // The visit's start: the record read from the file, which stays open.
  void ReadAsTheVisitDoes(std::int16_t record) {
    Module.RecordNumber = record;
    OpenPlayerFile(kesh_ + "player.dat", Module.Player);
    ReadPlayerRecord(Module.Player, record, Module.CurrentPlayer);
    Module.PlayerAsRead = Module.CurrentPlayer;
    Module.PlayerRead = true;
  }
  int Stop() {
    InstallExitHandler(FakeDoorHandler);
    Module.SavedHandler = FakeDoorHandler;
    InstallExitHandler(ModuleExitHandler);
    Module.HostDir = kesh_;
    Door.FirstName = "Brannoc";
    return support::StopCode([] { StopProgram(0); });
  }
  PlayerRecord RecordInFile(std::int16_t record) const {
    PlayerRecord r;
    ReadPlayerRecord(kesh_ + "player.dat", record, r);
    return r;
  }
};

// The write-back finds a lock this process did not make (the start-up gives
// its own back once the record is read): a stale one, left by a node that
// died. It is waited out for its nine waits and deleted; the record is then
// written and the lock taken for it removed.
TEST_F(ModuleExitHandlerTest, RelockWaitsOutAForeignStaleLockThenWritesAndUnlocks) {
  WriteKesh();
  std::ofstream(kesh_ + "player.daX").close();  // left by another node
  ReadAsTheVisitDoes(1);
  SetGold(Module.CurrentPlayer, 10000);

  std::int64_t start = MonotonicMs();
  EXPECT_EQ(Stop(), 0);
  EXPECT_EQ(MonotonicMs() - start, 450);  // nine waits of 50 ms
  EXPECT_EQ(Gold(RecordInFile(1)), 10000);
  EXPECT_FALSE(fs::exists(kesh_ + "player.daX"));
  EXPECT_EQ(gRan, std::vector<std::string>{"door"});
}

// Another program changed the record during the visit, under the lock: its
// gold and a byte of its own. The visit's purchase is applied to the record
// as it stands now, and nothing of the other program's change is undone.
TEST_F(ModuleExitHandlerTest, TheVisitsChangesGoOntoWhatAnotherProgramWrote) {
  WriteKesh();
  ReadAsTheVisitDoes(0);
  SetGold(Module.CurrentPlayer, Gold(Module.CurrentPlayer) - 200);
  SetWeaponNumber(Module.CurrentPlayer, 1);
  SetWeaponName(Module.CurrentPlayer, "Angry Hampster");
  PlayerRecord other = RecordInFile(0);
  SetGold(other, 6000);
  other.bytes[200] = 0x77;
  WritePlayerRecord(kesh_ + "player.dat", 0, other);

  EXPECT_EQ(Stop(), 0);
  const PlayerRecord now = RecordInFile(0);
  EXPECT_EQ(Gold(now), 5800);
  EXPECT_EQ(now.bytes[200], 0x77);
  EXPECT_EQ(WeaponNumber(now), 1);
  EXPECT_EQ(WeaponName(now), "Angry Hampster");
  EXPECT_FALSE(fs::exists(dir_ + "/ERROR.LOG"));
}

// A visit with no deal writes nothing and waits for no lock, not even a
// stale one that another node left.
TEST_F(ModuleExitHandlerTest, AVisitWithNoDealChangesNothing) {
  WriteKesh();
  ReadAsTheVisitDoes(1);
  PlayerRecord other = RecordInFile(1);
  SetGold(other, 1);
  WritePlayerRecord(kesh_ + "player.dat", 1, other);
  std::ofstream(kesh_ + "player.daX").close();
  const std::string before = ReadFile(kesh_ + "player.dat");
  std::int64_t start = MonotonicMs();
  EXPECT_EQ(Stop(), 0);
  EXPECT_EQ(MonotonicMs() - start, 0);
  EXPECT_EQ(ReadFile(kesh_ + "player.dat"), before);
  EXPECT_TRUE(fs::exists(kesh_ + "player.daX"));  // not this node's
}

TEST_F(ModuleExitHandlerTest, RecordNeverReadIsNeverWritten) {
  WriteKesh();
  std::string before = ReadFile(kesh_ + "player.dat");
  Module.PlayerRead = false;  // CurrentPlayer is all zeros
  EXPECT_EQ(Stop(), 0);
  EXPECT_EQ(ReadFile(kesh_ + "player.dat"), before);
  EXPECT_FALSE(fs::exists(kesh_ + "player.daX"));
  EXPECT_EQ(gRan, std::vector<std::string>{"door"});
}

// The file is no longer the one the visit read, or no longer holds its
// record: nothing is written (no other player's record is touched), the lock
// goes, and the fault's record names the player, the record and what the
// visit did, so that the sysop can apply it; the door's handler still runs.
TEST_F(ModuleExitHandlerTest, ARecordThatIsNotWhereItWasIsNotWritten) {
  struct Case {
    const char* name;
    std::function<void(const std::string& kesh)> meanwhile;
    const char* why;
  };
  const Case cases[] = {
      {"removed", [](const std::string& k) { fs::remove(k + "player.dat"); }, "player.dat was removed or renamed"},
      {"replaced by rename, the first record gone",
       [](const std::string& k) {
         const std::string rest = ReadFile(k + "player.dat").substr(kPlayerRecordSize);
         std::ofstream(k + "player.new", std::ios::binary) << rest;
         fs::rename(k + "player.new", k + "player.dat");
       },
       "player.dat was replaced by another file"},
      {"replaced by a directory",
       [](const std::string& k) {
         fs::remove(k + "player.dat");
         fs::create_directory(k + "player.dat");
       },
       "player.dat was replaced: it is a directory now"},
      {"cut to one record", [](const std::string& k) { fs::resize_file(k + "player.dat", kPlayerRecordSize); },
       "player.dat holds 1 record now"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) SetUp();
    WriteKesh();
    ReadAsTheVisitDoes(1);
    SetGold(Module.CurrentPlayer, Gold(Module.CurrentPlayer) + 100);
    SetWeaponNumber(Module.CurrentPlayer, 0);
    SetWeaponName(Module.CurrentPlayer, "Foul Language");
    NoteVisitDeal("sold", "Doberman", 100);
    c.meanwhile(kesh_);
    const std::string after = fs::is_regular_file(kesh_ + "player.dat") ? ReadFile(kesh_ + "player.dat") : "";
    EXPECT_EQ(Stop(), 101);
    if (fs::is_regular_file(kesh_ + "player.dat")) {
      EXPECT_EQ(ReadFile(kesh_ + "player.dat"), after);
    }
    EXPECT_FALSE(fs::exists(kesh_ + "player.daX"));
    const std::string log = ReadFile(dir_ + "/ERROR.LOG");
    EXPECT_NE(log.find("While writing back the visit of player 1 \"Brannoc\" into record 1 of " + kesh_ +
                       "player.dat\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(c.why), std::string::npos) << log;
    EXPECT_NE(log.find("The visit sold Doberman for 100; its changes to the record: gold +100, strength +0, "
                       "weapon 0 \"Foul Language\"."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Exitcode = 101\r\n"), std::string::npos) << log;
    EXPECT_EQ(gRan, std::vector<std::string>{"door"});
    if (&c != std::end(cases) - 1) TearDown();
  }
}

}  // namespace

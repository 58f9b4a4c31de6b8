// Fault tables with the real program: a visit ended at each of its waits by
// the caller hanging up or by a signal, the write-back meeting a read-only
// player.dat or a full disk, two nodes in the shop at once, and the module
// list's rewrite cut short. In every row the player file holds exactly what
// the visit had done by then, and nothing else in KESH's files changes.
#include "fault_fixture.h"

namespace faults {
namespace {

// The sample's players (see tools/make_sample_kesh): 0 has 5000 gold and no
// weapon, 2 has 150 gold.
constexpr int kRich = 0, kPoor = 2;

struct Step {
  const char* keys;   // what the caller types ("" for nothing)
  const char* await;  // then waits for this on the line
};

// The waits of a visit, each reached by its key script, with what the
// visit has changed by then. A purchase or sale is made once the caller
// has read its thanks: the pause after them comes first.
struct Wait {
  const char* name;
  int player;
  std::vector<Step> steps;
  std::function<void(PlayerRecord&)> change;
};

const std::vector<Step> kToMenu = {{"", "Shall you enter? [N]:"}, {"y", "to yourself."}, {"", "<MORE>"},
                                   {" ", "What do you wish to do? [K]:"}};

std::vector<Step> Then(std::vector<Step> steps, const std::vector<Step>& more) {
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

void Nothing(PlayerRecord&) {}
void Hampster(PlayerRecord& r) { Buy(r, 1, "Angry Hampster", 200, 5); }
void HampsterSold(PlayerRecord& r) {
  Hampster(r);
  Sell(r, 100, 5);
}

std::vector<Wait> Waits() {
  const std::vector<Step> bought = Then(kToMenu, {{"b", "What do you wish to buy?"},
                                                  {"a", "Buy the Angry Hampster? [N]:"},
                                                  {"y", "so happy with your new Angry Hampster"},
                                                  {"", "<MORE>"},
                                                  {" ", "What do you wish to do? [K]:"}});
  const std::vector<Step> sold = Then(bought, {{"s", "Sell your Angry Hampster? [N]:"},
                                               {"y", "And here's your money."},
                                               {"", "<MORE>"},
                                               {" ", "What do you wish to do? [K]:"}});
  return {
      {"the approach", kRich, {{"", "Shall you enter? [N]:"}}, Nothing},
      {"the pause after turning back", kRich, {{"", "Shall you enter?"}, {"n", "run back to the realm."}, {"", "<MORE>"}},
       Nothing},
      {"the welcome pause", kRich, {kToMenu[0], kToMenu[1], kToMenu[2]}, Nothing},
      {"the menu", kRich, kToMenu, Nothing},
      {"the purchase list", kRich, Then(kToMenu, {{"b", "What do you wish to buy?"}}), Nothing},
      {"the purchase question", kRich,
       Then(kToMenu, {{"b", "What do you wish to buy?"}, {"a", "Buy the Angry Hampster? [N]:"}}), Nothing},
      {"the pause after the purchase", kRich,
       Then(kToMenu, {{"b", "What do you wish to buy?"},
                      {"a", "Buy the Angry Hampster? [N]:"},
                      {"y", "so happy with your new Angry Hampster"},
                      {"", "<MORE>"}}),
       Nothing},
      {"the pause for lack of gold", kPoor,
       Then(kToMenu, {{"b", "What do you wish to buy?"},
                      {"a", "Buy the Angry Hampster? [N]:"},
                      {"y", "You don't have enough gold"},
                      {"", "<MORE>"}}),
       Nothing},
      {"the menu after a purchase", kRich, bought, Hampster},
      {"the pause of the armed refusal", kRich,
       Then(bought, {{"b", "once you have one of these"}, {"", "<MORE>"}}), Hampster},
      {"the sale question", kRich, Then(bought, {{"s", "Sell your Angry Hampster? [N]:"}}), Hampster},
      {"the pause after the sale", kRich,
       Then(bought, {{"s", "Sell your Angry Hampster? [N]:"}, {"y", "And here's your money."}, {"", "<MORE>"}}),
       Hampster},
      {"the menu after a sale", kRich, sold, HampsterSold},
      {"the pause of the no-weapon answer", kRich,
       Then(sold, {{"s", "you don't have a weapon for me to buy."}, {"", "<MORE>"}}), HampsterSold},
  };
}

enum class End { CallerHangsUp, Terminate, BoardLineHangsUp };

const char* EndName(End e) {
  switch (e) {
    case End::CallerHangsUp: return "the caller hangs up (serial device)";
    case End::Terminate: return "SIGTERM";
    case End::BoardLineHangsUp: return "the board's line hangs up (SIGHUP)";
  }
  return "";
}

// What a finished case found: empty when all was as it must be.
std::string CheckKesh(const std::string& dir, const std::string& expected) {
  std::string found;
  const std::string kesh = dir + "/kesh/";
  std::string now = ReadFile(kesh + "player.dat");
  if (now.size() != expected.size()) {
    found += "player.dat has " + std::to_string(now.size()) + " bytes; ";
  } else {
    for (int k = 0; k * kPlayerRecordSize < now.size(); ++k) {
      std::size_t at = static_cast<std::size_t>(k) * kPlayerRecordSize;
      if (now.compare(at, kPlayerRecordSize, expected, at, kPlayerRecordSize) != 0) {
        PlayerRecord r = RecordOf(now, k), e = RecordOf(expected, k);
        found += "record " + std::to_string(k) + " differs (gold " + std::to_string(Gold(r)) + " for " +
                 std::to_string(Gold(e)) + ", weapon " + std::to_string(WeaponNumber(r)) + " for " +
                 std::to_string(WeaponNumber(e)) + "); ";
      }
    }
  }
  if (fs::exists(kesh + "player.daX")) found += "the lock file is left; ";
  for (const char* log : {"ERROR.LOG", "error.log"})
    if (fs::exists(dir + "/" + log)) found += std::string(log) + " written: " + ReadFile(dir + "/" + log) + "; ";
  return found;
}

// One visit ended at one wait; the findings, empty when all was right.
std::string EndAtWait(const Wait& wait, End end) {
  const Programs& p = Programs::Get();
  ScratchDir scratch;
  const std::string dir = scratch.path(), kesh = dir + "/kesh/";
  CallerLine line;
  if (dir.empty() || !line.Open()) return "no scratch directory or pseudo-terminal";
  const bool board = end == End::BoardLineHangsUp;
  std::string why;
  std::string options = "--player " + std::to_string(wait.player) + " --remote " + Quote(dir + "/bbs") +
                        (board ? std::string(" --fossil") : " --device " + Quote(line.Device()));
  if (!MakeSample(kesh, options, &why)) return why;
  const std::string before = ReadFile(kesh + "player.dat");

  DoorProcess door({dir, {p.binary, "1", kesh}, {}, board ? line.Slave() : -1});
  for (const Step& step : wait.steps) {
    line.Send(step.keys);
    if (!line.WaitFor(step.await)) {
      door.Signal(SIGKILL);
      door.WaitForExit();
      return std::string("never saw \"") + step.await + "\"; the caller saw:\n" + line.Text() + "\n" +
             ReadFile(dir + "/door-output.txt");
    }
  }
  line.ReleaseSlave();
  if (end == End::Terminate) {
    door.Signal(SIGTERM);
  } else {
    line.HangUp();
  }
  int rc = door.WaitForExit();
  PlayerRecord r = RecordOf(before, wait.player);
  wait.change(r);
  std::string found = CheckKesh(dir, WithRecord(before, wait.player, r));
  if (rc != 0) found += "exit code " + std::to_string(rc) + "; ";
  return found;
}

class FaultTable : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Programs::Get().Ready()) GTEST_SKIP() << "ZEZERAD and tools/make_sample_kesh are not built";
  }
};

TEST_F(FaultTable, EveryWaitEndedByHangUpOrSignalKeepsWhatWasDone) {
  const std::vector<Wait> waits = Waits();
  const End ends[] = {End::CallerHangsUp, End::Terminate, End::BoardLineHangsUp};
  struct Case {
    const Wait* wait;
    End end;
    std::string found;
  };
  std::vector<Case> cases;
  for (const Wait& w : waits)
    for (End e : ends) cases.push_back({&w, e, ""});
  RunInParallel(cases.size(), [&](std::size_t i) { cases[i].found = EndAtWait(*cases[i].wait, cases[i].end); });
  for (const Case& c : cases) EXPECT_EQ(c.found, "") << c.wait->name << ", " << EndName(c.end);
}

}  // namespace
}  // namespace faults

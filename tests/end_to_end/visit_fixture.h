// Whole visits with the real program: tmux sessions of 80 by 25 on a server
// of the test's own, one for the sysop's terminal and, for a remote caller, one
// whose pseudo-terminal is the caller's line; a sample KESH directory made by
// the sysop's generator in a private temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "hostfiles/player_record.h"
#include "support/programs.h"
#include "support/scratch_dir.h"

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

template <typename Done>
bool Poll(Done done, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// A tmux server of its own with named sessions; killed with everything in it
// when the object goes.
class Tmux {
 public:
  explicit Tmux(const std::string& dir)
      : socket_("zz_visit_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++)), conf_(dir + "/tmux.conf") {
    std::ofstream(conf_) << "set -g status off\nset -g remain-on-exit on\n";
  }
  // The server goes with everything in it, and its socket file with it.
  ~Tmux() {
    Run("kill-server");
    const char* tmp = std::getenv("TMUX_TMPDIR");
    std::string socketDir = std::string(tmp && *tmp ? tmp : "/tmp") + "/tmux-" + std::to_string(::getuid());
    std::error_code ignored;
    fs::remove(socketDir + "/" + socket_, ignored);
  }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Runs the command in a new session. With statusFile, the pane's shell
  // outlives the program and writes its exit status into the file: the
  // pseudo-terminal stays open, so every byte the program wrote at its end is
  // on the pane when it is read (tmux may drop what a dead pane wrote last).
  bool Start(const std::string& session, const std::string& cwd, const std::string& command,
             const std::string& statusFile = "") {
    std::string run = "env -u ZEZERAD_NO_TERMINAL " + command;
    if (statusFile.empty()) {
      run = "exec " + run;
    } else {
      statusFiles_[session] = statusFile;
      run += "; echo $? > " + Quote(statusFile) + ".new && mv " + Quote(statusFile) + ".new " + Quote(statusFile) +
             "; exec sleep 300";
    }
    return Run("-f " + Quote(conf_) + " new-session -d -x 80 -y 25 -s " + session + " -c " + Quote(cwd) + " " +
               Quote(run)) == 0;
  }
  // The pid of the program a session started with a status file runs.
  int ProgramPid(const std::string& session) {
    std::string shell = Display(session, "#{pane_pid}");
    return std::atoi(Output("pgrep -P " + shell + " | head -1").c_str());
  }
  void Type(const std::string& session, const std::string& text) { Run("send-keys -t " + session + " -l " + Quote(text)); }
  void Keys(const std::string& session, const std::string& keys) { Run("send-keys -t " + session + " " + keys); }
  std::string Screen(const std::string& session, bool colours = false) {
    return Tm(std::string("capture-pane -p ") + (colours ? "-e " : "") + "-t " + session);
  }
  std::string Display(const std::string& session, const std::string& format) {
    std::string out = Tm("display-message -p -t " + session + " " + Quote(format));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
  bool WaitFor(const std::string& session, const std::string& text, int seconds = 20) {
    return Poll([&] { return Screen(session).find(text) != std::string::npos; }, seconds);
  }
  // The exit status of the session's program once it has ended, or -1.
  int WaitForExit(const std::string& session, int seconds = 20) {
    auto found = statusFiles_.find(session);
    if (found != statusFiles_.end()) {
      const std::string file = found->second;
      if (!Poll([&] { return std::ifstream(file).good(); }, seconds)) return -1;
      int status = -1;
      std::ifstream(file) >> status;
      return status;
    }
    if (!Poll([&] { return Display(session, "#{pane_dead}") == "1"; }, seconds)) return -1;
    return std::atoi(Display(session, "#{pane_dead_status}").c_str());
  }
  void Kill(const std::string& session) { Run("kill-session -t " + session); }

 private:
  int Run(const std::string& args) {
    int status = std::system(("tmux -L " + socket_ + " " + args + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Tm(const std::string& args) { return Output("tmux -L " + socket_ + " " + args + " 2>/dev/null"); }

  static inline int counter_ = 0;
  std::string socket_;
  std::string conf_;
  std::map<std::string, std::string> statusFiles_;
};

class VisitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const support::Programs& programs = support::BuiltPrograms();
    if (!programs.Ready()) GTEST_FAIL() << programs.missing;
    binary_ = programs.binary;
    generator_ = programs.generator;
    dir_ = scratch_.path();
    kesh_ = dir_ + "/kesh/";
    drop_ = dir_ + "/bbs";
    tmux_ = std::make_unique<Tmux>(dir_);
  }
  void TearDown() override { tmux_.reset(); }

  // The generator with the options; the KESH directory's player.dat as made.
  void MakeKesh(const std::string& options = "") {
    std::string cmd = Quote(generator_) + " " + options + " " + Quote(kesh_) + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    before_ = ReadFile(kesh_ + "player.dat");
    ASSERT_EQ(before_.size(), 4 * kPlayerRecordSize);
  }
  // The sysop's terminal runs the door for node 1 from the scratch directory.
  void StartDoor() {
    fs::remove(dir_ + "/exit-status");
    ASSERT_TRUE(tmux_->Start("sysop", dir_, Quote(binary_) + " 1 " + Quote(kesh_), dir_ + "/exit-status"));
  }
  // A second terminal for the caller; its pseudo-terminal is the line.
  std::string StartCaller() {
    EXPECT_TRUE(tmux_->Start("caller", dir_, "sleep 300"));
    std::string tty = tmux_->Display("caller", "#{pane_tty}");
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
  void EnterAndBuyHampster(const std::string& typist) {
    Tmux& t = *tmux_;
    ASSERT_TRUE(t.WaitFor(typist, "Shall you enter?")) << t.Screen(typist);
    t.Type(typist, "y");
    ASSERT_TRUE(t.WaitFor(typist, "<MORE>")) << t.Screen(typist);
    t.Type(typist, " ");
    ASSERT_TRUE(t.WaitFor(typist, "What do you wish to do?")) << t.Screen(typist);
    t.Type(typist, "b");
    ASSERT_TRUE(t.WaitFor(typist, "What do you wish to buy?")) << t.Screen(typist);
    t.Type(typist, "a");
    ASSERT_TRUE(t.WaitFor(typist, "Buy the Angry Hampster?")) << t.Screen(typist);
    t.Type(typist, "y");
    ASSERT_TRUE(t.WaitFor(typist, "Thank you! I know you'll be so happy")) << t.Screen(typist);
    t.Type(typist, " ");
    ASSERT_TRUE(t.WaitFor(typist, "What do you wish to do?")) << t.Screen(typist);
  }

  void ExpectSavedAndUnlocked(const std::string& expected) const {
    EXPECT_TRUE(ReadFile(kesh_ + "player.dat") == expected) << "player.dat differs from what the visit made";
    EXPECT_FALSE(fs::exists(kesh_ + "player.daX"));
  }

  support::ScratchDir scratch_{"zz_visit"};
  std::string binary_, generator_, dir_, kesh_, drop_, before_;
  std::unique_ptr<Tmux> tmux_;
};

}  // namespace visit

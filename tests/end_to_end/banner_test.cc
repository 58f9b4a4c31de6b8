#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/programs.h"

namespace {

std::string Run(const std::string& command) { return support::ShellOutput(command); }

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

// The program under tmux, on a real terminal of 80 by 25, read back from the
// pane after it ended.
class TmuxRun {
 public:
  explicit TmuxRun(const std::string& arguments, const std::string& environment = "unset ZEZERAD_NO_TERMINAL; ") {
    static int runs = 0;
    socket_ = "zzbanner" + std::to_string(::getpid()) + "_" + std::to_string(++runs);
    binary_ = support::BuiltPrograms().binary;
    // The terminal's settings before and after the run are compared, so that
    // a terminal left raw or without echo shows.
    const std::string inner = environment + "before=$(stty -g); \"" + binary_ + "\"" + arguments +
                              "; echo EXIT=$?; [ \"$before\" = \"$(stty -g)\" ] && echo RESTORED; sleep 30";
    start_ = std::chrono::steady_clock::now();
    Run("tmux -L " + socket_ + " -f /dev/null new-session -d -x 80 -y 25 '" + inner + "' 2>&1");
  }
  ~TmuxRun() { Run("tmux -L " + socket_ + " kill-server 2>/dev/null"); }

  // Waits for the program's end (at most 20 seconds); the pane's lines.
  std::vector<std::string> WaitForExit() {
    std::string pane;
    for (int i = 0; i < 200; ++i) {
      pane = Run("tmux -L " + socket_ + " capture-pane -p 2>/dev/null");
      if (pane.find("EXIT=") != std::string::npos && pane.find("RESTORED") != std::string::npos) {
        elapsed_ = std::chrono::steady_clock::now() - start_;
        return SplitLines(pane);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return SplitLines(pane);
  }
  // Waits until the pane shows text (at most 20 seconds).
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (Run("tmux -L " + socket_ + " capture-pane -p 2>/dev/null").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  void SendKeys(const std::string& keys) { Run("tmux -L " + socket_ + " send-keys " + keys); }
  std::chrono::steady_clock::duration elapsed_{};

 private:
  std::string socket_, binary_;
  std::chrono::steady_clock::time_point start_;
};

TEST(Banner, ThreeLinesStayAfterTheEndAndExitCodeIsZero) {
  const support::Programs& programs = support::BuiltPrograms();
  ASSERT_FALSE(programs.binary.empty()) << programs.missing;
  ASSERT_EQ(::access(programs.binary.c_str(), X_OK), 0) << programs.binary;
  TmuxRun run("");
  std::vector<std::string> lines = run.WaitForExit();
  ASSERT_GE(lines.size(), 6u) << "the program did not end";
  EXPECT_EQ(lines[0], "The Gloamhaven Zez Erad!");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "You must run this with the CONFIG parameter to configure.");
  EXPECT_EQ(lines[3], "Otherwise just run it through KESH.");
  EXPECT_EQ(lines[4], "EXIT=0");
  EXPECT_EQ(lines[5], "RESTORED");
  // The banner waits its second (a lower bound only: machines may be slow).
  EXPECT_GE(run.elapsed_, std::chrono::milliseconds(1000));
}

// Without a local view (the sysop's choice) the banner run still waits its
// second and ends with 0, and nothing is drawn on the terminal.
TEST(Banner, NoTerminalMeansNoView) {
  ASSERT_FALSE(support::BuiltPrograms().binary.empty()) << support::BuiltPrograms().missing;
  TmuxRun run("", "export ZEZERAD_NO_TERMINAL=1; ");
  std::vector<std::string> lines = run.WaitForExit();
  ASSERT_GE(lines.size(), 2u) << "the program did not end";
  EXPECT_EQ(lines[0], "EXIT=0");
  EXPECT_EQ(lines[1], "RESTORED");
}

// The first argument CONFIG in any case reaches setup, which reads the
// sysop's keyboard; Ctrl-C there is the PC's Ctrl-Break: "^C", exit code 255,
// and the terminal as it was.
TEST(Banner, ConfigReachesSetupAndCtrlCStopsWith255) {
  ASSERT_FALSE(support::BuiltPrograms().binary.empty()) << support::BuiltPrograms().missing;
  TmuxRun run(" Config");
  ASSERT_TRUE(run.WaitFor("KESH path")) << "setup did not start";
  run.SendKeys("C-c");
  std::vector<std::string> lines = run.WaitForExit();
  std::string pane;
  for (const std::string& line : lines) pane += line + "\n";
  EXPECT_NE(pane.find("KESH path"), std::string::npos) << pane;
  EXPECT_NE(pane.find("^C\n"), std::string::npos) << pane;
  EXPECT_NE(pane.find("EXIT=255\nRESTORED\n"), std::string::npos) << pane;
}

}  // namespace

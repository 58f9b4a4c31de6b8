// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/programs.h"
#include "support/scratch_dir.h"
#include "support/tmux.h"

namespace {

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

// The program on a tmux pane of 80 by 25, its exit status echoed after it
// by the pane's shell; read back from the pane after it ended, with whether
// the terminal's modes are as before.
class TmuxRun {
 public:
  explicit TmuxRun(const std::string& arguments, const std::string& environment = "")
      : pane_(scratch_.path()) {
    start_ = std::chrono::steady_clock::now();
    started_ = pane_.Start(environment + support::ShellQuote(support::BuiltPrograms().binary) + arguments +
                           "; echo EXIT=$?");
  }

  // Waits for the program's end; the pane's lines, then "RESTORED" when the
  // terminal's modes are the ones it had before.
  std::vector<std::string> WaitForExit() {
    if (!started_ || pane_.WaitForExit() < 0) return SplitLines(pane_.Screen());
    elapsed_ = std::chrono::steady_clock::now() - start_;
    std::string pane = pane_.Screen();
    while (!pane.empty() && pane.back() == '\n') pane.pop_back();
    std::vector<std::string> lines = SplitLines(pane);
    if (pane_.Modes() == pane_.ModesBefore()) lines.push_back("RESTORED");
    return lines;
  }
  bool WaitFor(const std::string& text) { return pane_.WaitFor(text); }
  void SendKeys(const std::string& keys) { pane_.Keys(keys); }
  std::chrono::steady_clock::duration elapsed_{};

 private:
  support::ScratchDir scratch_{"zz_banner"};
  support::TmuxPane pane_;
  bool started_ = false;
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
  TmuxRun run("", "ZEZERAD_NO_TERMINAL=1 ");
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

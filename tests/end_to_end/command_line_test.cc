// SPDX-License-Identifier: MIT
// --help, -h and --version with the real program: on the standard output,
// exit code 0, with no terminal at all and, on a terminal, its modes left
// alone; no file is made. Any other option is a usage error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/programs.h"
#include "support/pty_pair.h"
#include "support/scratch_dir.h"
#include "zezerad_version.h"

namespace {

namespace fs = std::filesystem;
using support::ShellQuote;

struct RunResult {
  int status = -1;
  std::string out, err;
};

// The program with the argument in an empty directory, in a session of its
// own with no terminal: standard input from /dev/null, the output to files
// outside that directory.
RunResult WithoutTerminal(const std::vector<std::string>& arguments, const std::string& emptyDir,
                          const std::string& outDir) {
  const std::string out = outDir + "/out", err = outDir + "/err";
  std::string words;
  for (const std::string& a : arguments) words += " " + ShellQuote(a);
  const std::string cmd = "cd " + ShellQuote(emptyDir) + " && env -u ZEZERAD_NO_TERMINAL setsid -w " +
                          ShellQuote(support::BuiltPrograms().binary) + words + " </dev/null >" + ShellQuote(out) +
                          " 2>" + ShellQuote(err) + "; echo $?";
  RunResult r;
  r.status = std::stoi(support::ShellOutput(cmd));
  r.out = support::ReadFile(out);
  r.err = support::ReadFile(err);
  return r;
}

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!support::BuiltPrograms().Ready()) GTEST_FAIL() << support::BuiltPrograms().missing;
  }
  bool Empty() const { return fs::is_empty(cwd_.path()); }
  support::ScratchDir cwd_{"zz_cmdline"}, outputs_{"zz_cmdline_out"};
};

TEST_F(CommandLine, HelpAndVersionWithoutATerminal) {
  for (const char* help : {"--help", "-h"}) {
    SCOPED_TRACE(help);
    RunResult r = WithoutTerminal({help}, cwd_.path(), outputs_.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const char* part : {"Gloamhaven Zez Erad", "ZEZERAD config", "ZEZERAD <node> <kesh-dir>/", "--version",
                             "/B<speed>", "/C<port>", "/L ", "/F, /H", "/M<xx>", "/N<node>", "/P<dir>", "/R ",
                             "/U ", "/V ", "/W "})
      EXPECT_NE(r.out.find(part), std::string::npos) << part << " is not in:\n" << r.out;
    EXPECT_TRUE(Empty());
  }
  RunResult v = WithoutTerminal({"--version"}, cwd_.path(), outputs_.path());
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, std::string("ZEZERAD ") + ZEZERAD_VERSION + "\n");
  EXPECT_EQ(v.err, "");
  EXPECT_TRUE(Empty());
}

// On the sysop's terminal (a pseudo-terminal as its controlling terminal)
// the answer comes as it is and the terminal's modes are as they were.
TEST_F(CommandLine, HelpLeavesTheTerminalAlone) {
  support::PtyPair pty;
  ASSERT_TRUE(pty.Open());
  const int master = pty.master, slave = pty.slave;
  termios before{};
  ASSERT_EQ(::tcgetattr(slave, &before), 0);
  const std::string binary = support::BuiltPrograms().binary;
  const std::string dir = cwd_.path();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    ::unsetenv("ZEZERAD_NO_TERMINAL");
    ::setenv("TERM", "xterm", 1);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execl(binary.c_str(), binary.c_str(), "--help", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  termios after{};
  ASSERT_EQ(::tcgetattr(slave, &after), 0);
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  EXPECT_EQ(before.c_iflag, after.c_iflag);
  EXPECT_EQ(before.c_oflag, after.c_oflag);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  std::string shown;
  char buf[4096];
  for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) shown.append(buf, static_cast<std::size_t>(n));
  EXPECT_EQ(shown.rfind("The Gloamhaven Zez Erad!", 0), 0u) << shown;  // no screen set-up before it
  EXPECT_EQ(shown.find('\x1b'), std::string::npos);
  EXPECT_TRUE(Empty());
}

// An option the program does not take, wherever it stands, is a usage
// error as Linux programs have it: one line on stderr, exit code 2, and no
// session, no file (not even ERROR.LOG).
TEST_F(CommandLine, OtherOptionsAreUsageErrors) {
  const std::vector<std::vector<std::string>> lines = {{"--bogus"}, {"-v"}, {"1", "/opt/kesh/", "--verbose"}, {"-"}};
  for (const auto& arguments : lines) {
    SCOPED_TRACE(arguments.back());
    RunResult r = WithoutTerminal(arguments, cwd_.path(), outputs_.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("ZEZERAD: unknown option " + arguments.back() + "; usage: ZEZERAD ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(Empty());
  }
}

}  // namespace

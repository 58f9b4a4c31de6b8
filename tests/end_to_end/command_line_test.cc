// --help, -h and --version with the real program: on the standard output,
// exit code 0, with no terminal at all and, on a terminal, its modes left
// alone; no file is made. Any other first word keeps its old meaning.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "zezerad_version.h"
#include "support/programs.h"
#include "support/pty_pair.h"
#include "support/scratch_dir.h"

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
RunResult WithoutTerminal(const std::string& argument, const std::string& emptyDir, const std::string& outDir) {
  const std::string out = outDir + "/out", err = outDir + "/err";
  const std::string cmd = "cd " + ShellQuote(emptyDir) + " && env -u ZEZERAD_NO_TERMINAL setsid -w " +
                          ShellQuote(support::BuiltPrograms().binary) + " " + ShellQuote(argument) +
                          " </dev/null >" + ShellQuote(out) + " 2>" + ShellQuote(err) + "; echo $?";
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
    RunResult r = WithoutTerminal(help, cwd_.path(), outputs_.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const char* part : {"Gloamhaven Zez Erad", "ZEZERAD config", "ZEZERAD <node> <kesh-dir>/", "--version",
                             "/B<speed>", "/C<port>", "/L ", "/F, /H", "/M<xx>", "/N<node>", "/P<dir>", "/R ",
                             "/U ", "/V ", "/W "})
      EXPECT_NE(r.out.find(part), std::string::npos) << part << " is not in:\n" << r.out;
    EXPECT_TRUE(Empty());
  }
  RunResult v = WithoutTerminal("--version", cwd_.path(), outputs_.path());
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

// Any other first word still names the node: "--verbose" is a session for
// node "--verbose", whose control file is missing.
TEST_F(CommandLine, OtherWordsKeepTheirMeaning) {
  RunResult r = WithoutTerminal("--verbose", cwd_.path(), outputs_.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("Usage"), std::string::npos) << r.out;
}

}  // namespace

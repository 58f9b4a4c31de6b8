// SPDX-License-Identifier: MIT
// The door on the line a Linux BBS hands a native door: standard input and
// output are a pseudo-terminal that is also the door's controlling terminal,
// and the test holds the caller's side. Hanging up closes that side: the
// door gets its hang-up and must save the visit.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>

#include "support/pty_pair.h"
#include "visit_fixture.h"

namespace visit {
namespace {

class BbsLineTest : public VisitTest {
 protected:
  void TearDown() override {
    line_.CloseMaster();
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    VisitTest::TearDown();
  }

  void StartOnLine() {
    ASSERT_TRUE(line_.Open());
    const int slave = line_.slave;
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      int err = ::open((dir_ + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) ::dup2(err, 2);
      if (::chdir(dir_.c_str()) != 0) ::_exit(126);
      ::execl(binary_.c_str(), "ZEZERAD", "1", kesh_.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    line_.CloseSlave();
  }

  // Reads what the caller receives until the text arrives after the last
  // text waited for; false after the deadline.
  bool WaitFor(const std::string& text, int seconds = 20) {
    return Poll(
        [&] {
          pollfd p{line_.master, POLLIN, 0};
          char buf[4096];
          while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            ssize_t n = ::read(line_.master, buf, sizeof buf);
            if (n <= 0) break;
            received_.append(buf, static_cast<std::size_t>(n));
          }
          std::size_t at = received_.find(text, seen_);
          if (at == std::string::npos) return false;
          seen_ = at + text.size();
          return true;
        },
        seconds);
  }
  void Send(const std::string& keys) { ASSERT_TRUE(line_.Write(keys)); }

  int ExitStatus() {
    int status = 0;
    bool ended = Poll([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, 20);
    if (!ended) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  support::PtyPair line_;  // the master is the caller's side
  pid_t pid_ = -1;
  std::string received_;
  std::size_t seen_ = 0;
};

TEST_F(BbsLineTest, CallerHangsUpAfterAPurchase) {
  MakeKesh("--remote " + Quote(drop_) + " --fossil");
  StartOnLine();
  ASSERT_TRUE(WaitFor("Shall you enter? [")) << received_;
  Send("y");
  ASSERT_TRUE(WaitFor("MORE")) << received_;
  Send(" ");
  ASSERT_TRUE(WaitFor("What do you wish to do? [")) << received_;
  Send("b");
  ASSERT_TRUE(WaitFor("What do you wish to buy? [")) << received_;
  Send("a");
  ASSERT_TRUE(WaitFor("Angry Hampster")) << received_;
  Send("y");
  ASSERT_TRUE(WaitFor("Thank you! I know you'll be so happy")) << received_;
  Send(" ");
  ASSERT_TRUE(WaitFor("What do you wish to do? [")) << received_;

  line_.CloseMaster();  // the caller hangs up
  EXPECT_EQ(ExitStatus(), 0) << ReadFile(dir_ + "/stderr");
  ExpectSavedAndUnlocked(AfterHampster());
  EXPECT_FALSE(fs::exists(dir_ + "/ERROR.LOG"));
}

}  // namespace
}  // namespace visit

// The door on the line a Linux BBS hands a native door: standard input and
// output are a pseudo-terminal that is also the door's controlling terminal,
// and the test holds the caller's side. Hanging up closes that side: the
// door gets its hang-up and must save the visit.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>

#include "visit_fixture.h"

namespace visit {
namespace {

class BbsLineTest : public VisitTest {
 protected:
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    VisitTest::TearDown();
  }

  void StartOnLine() {
    int slave = -1;
    ASSERT_EQ(::openpty(&master_, &slave, nullptr, nullptr, nullptr), 0);
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      int err = ::open((dir_ + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) ::dup2(err, 2);
      ::close(master_);
      if (slave > 2) ::close(slave);
      if (::chdir(dir_.c_str()) != 0) ::_exit(126);
      ::execl(binary_.c_str(), "ZEZERAD", "1", kesh_.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(slave);
  }

  // Reads what the caller receives until the text arrives after the last
  // text waited for; false after the deadline.
  bool WaitFor(const std::string& text, int seconds = 20) {
    return Poll(
        [&] {
          pollfd p{master_, POLLIN, 0};
          char buf[4096];
          while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            ssize_t n = ::read(master_, buf, sizeof buf);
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
  void Send(const std::string& keys) { ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

  int ExitStatus() {
    int status = 0;
    bool ended = Poll([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, 20);
    if (!ended) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  int master_ = -1;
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

  ::close(master_);  // the caller hangs up
  master_ = -1;
  EXPECT_EQ(ExitStatus(), 0) << ReadFile(dir_ + "/stderr");
  ExpectSavedAndUnlocked(AfterHampster());
  EXPECT_FALSE(fs::exists(dir_ + "/ERROR.LOG"));
}

}  // namespace
}  // namespace visit

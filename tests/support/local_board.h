// SPDX-License-Identifier: MIT
// The local board (zezerad-local-board) run as a sysop runs it, for tests
// that call a door through it: started on a free port of 127.0.0.1 with its
// options and the door's command, called by a telnet client, its log read,
// and ended with the test.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/tmux.h"

namespace support {

class LocalBoard {
 public:
  LocalBoard() = default;
  LocalBoard(const LocalBoard&) = delete;
  LocalBoard& operator=(const LocalBoard&) = delete;
  ~LocalBoard() { Stop(); }

  // Ends it at once, if it runs.
  void Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  // Starts program (the board) on a free port with the options and the
  // door's command, its output in log; false when it does not say where it
  // listens. The door draws no view of its own (ZEZERAD_NO_TERMINAL).
  bool Start(const std::string& program, const std::vector<std::string>& options,
             const std::vector<std::string>& door, const std::string& log) {
    log_ = log;
    pid_ = ::fork();
    if (pid_ == 0) {
      std::vector<std::string> args = {program, "--port", "0"};
      args.insert(args.end(), options.begin(), options.end());
      args.emplace_back("--");
      args.insert(args.end(), door.begin(), door.end());
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::setenv("ZEZERAD_NO_TERMINAL", "1", 1);
      std::FILE* out = std::freopen(log_.c_str(), "w", stdout);
      if (out == nullptr || ::dup2(STDOUT_FILENO, STDERR_FILENO) < 0) ::_exit(120);
      ::execv(argv[0], argv.data());
      ::_exit(121);
    }
    return Poll([&] { return Port() > 0; }, 10);
  }
  // The port it listens on, once it has said so; 0 before.
  int Port() const {
    const std::string text = ReadFile(log_);
    const std::size_t at = text.find("127.0.0.1:");
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 10);
  }
  // A connection to it: a caller's socket.
  int Call() const {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(Port()));
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
  }
  std::string Log() const { return ReadFile(log_); }
  // Waits up to 30 seconds for the log to say what.
  bool LogSays(const std::string& what) const {
    return Poll([&] { return Log().find(what) != std::string::npos; }, 30);
  }
  void Signal(int sig) const { ::kill(pid_, sig); }
  // The board's exit code once it has ended, or -1.
  int WaitForExit() {
    int status = 0;
    if (!Poll([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, 30)) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  std::string log_;
};

}  // namespace support

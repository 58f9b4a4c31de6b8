// A program run in a detached tmux pane of 80 by 25 on a server of its own:
// keys are sent as a sysop would type them, the pane's text is read back, and
// the pane stays after the program ends so that its exit status can be read.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "support/programs.h"

class TmuxPane {
 public:
  // dir: a private temporary directory for the server's configuration.
  explicit TmuxPane(const std::string& dir)
      : socket_("zz_e2e_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++)), dir_(dir) {
    std::ofstream(dir_ + "/tmux.conf") << "set -g status off\n"
                                          "set -g remain-on-exit on\n"
                                          "set -g default-terminal screen\n";
  }
  // Ends the server and takes its socket file away with it.
  ~TmuxPane() {
    std::string socketPath = started_ ? Output("display-message -p '#{socket_path}'") : std::string();
    while (!socketPath.empty() && (socketPath.back() == '\n' || socketPath.back() == '\r')) socketPath.pop_back();
    Run("kill-server 2>/dev/null");
    if (!socketPath.empty()) ::unlink(socketPath.c_str());
  }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Starts the shell command in the pane (again, once it has ended).
  bool Start(const std::string& command) {
    std::string run = "env -u ZEZERAD_NO_TERMINAL sh -c " + Quote(command);
    if (!started_) {
      started_ = true;
      return Run("-f " + Quote(dir_ + "/tmux.conf") + " new-session -d -x 80 -y 25 -s zz " + Quote(run)) == 0;
    }
    return Run("respawn-pane -k -t zz " + Quote(run)) == 0;
  }

  // Sends tmux key names (e.g. "Enter", "F10") or, with literal, the text.
  void Keys(const std::string& keys, bool literal = false) {
    Run(std::string("send-keys -t zz ") + (literal ? "-l " : "") + Quote(keys));
  }
  void Type(const std::string& text) { Keys(text, true); }

  std::string Screen() { return Output("capture-pane -p -t zz"); }

  // Waits until the pane shows the text; false after the deadline.
  bool WaitFor(const std::string& text, int seconds = 15) {
    return Poll([&] { return Screen().find(text) != std::string::npos; }, seconds);
  }
  // Waits until the program has ended; its exit status, or -1.
  int WaitForExit(int seconds = 15) {
    if (!Poll([&] { return Output("display-message -p -t zz '#{pane_dead}'").rfind("1", 0) == 0; }, seconds))
      return -1;
    return std::atoi(Output("display-message -p -t zz '#{pane_dead_status}'").c_str());
  }

  static std::string Quote(const std::string& s) { return support::ShellQuote(s); }

 private:
  template <typename Done>
  static bool Poll(Done done, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
  }
  int Run(const std::string& args) {
    std::string cmd = "tmux -L " + socket_ + " " + args + " >/dev/null";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Output(const std::string& args) {
    return support::ShellOutput("tmux -L " + socket_ + " " + args + " 2>/dev/null");
  }

  static inline int counter_ = 0;
  std::string socket_;
  std::string dir_;
  bool started_ = false;
};

// SPDX-License-Identifier: MIT
// A program run in a detached tmux pane of 80 by 25 on a tmux server of its
// own, as on a sysop's terminal: keys are sent as a sysop types them and the
// pane's text is read back. The pane's shell records the terminal modes,
// runs the command, writes its exit status to a file and stays, so that the
// pane and its pseudo-terminal outlive the program (tmux may drop what a dead
// pane wrote last). The one way the tests drive tmux.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/programs.h"
#include "support/scratch_dir.h"

namespace support {

// Waits until done() holds, looking every 50 ms; false after the deadline.
template <typename Done>
bool Poll(Done done, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

class TmuxPane {
 public:
  // dir: a private directory for the server's configuration and the files
  // the pane's shell writes; the command's working directory unless Start
  // names another.
  explicit TmuxPane(const std::string& dir)
      : tag_("zz_tmux_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++)), dir_(dir) {
    std::ofstream(File("conf")) << "set -g status off\n"
                                   "set -g remain-on-exit on\n"
                                   "set -g default-terminal screen\n"
                                   "set -g set-clipboard on\n";
  }
  // Ends the server and takes its socket file away with it.
  ~TmuxPane() { Kill(); }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Runs the shell command in the pane (again, once it has ended), with the
  // terminal view allowed. Held: the command waits until Go(), so that the
  // pane can be looked at and its output piped first.
  bool Start(const std::string& command, const std::string& cwd = "") { return Launch(command, cwd, false); }
  bool StartHeld(const std::string& command, const std::string& cwd = "") { return Launch(command, cwd, true); }
  void Go() { std::ofstream(File("go")) << ""; }
  // Runs the command as the pane's own program, as `tmux new-window
  // 'command'` does: tmux's shell runs it, so it leads the pane's session or
  // is that shell's only child. WaitForExit then reads tmux's own record of
  // the end.
  bool StartAsPaneCommand(const std::string& command, const std::string& cwd = "") {
    alone_ = true;
    const std::string run = "env -u ZEZERAD_NO_TERMINAL " + command;
    const std::string where = Quote(cwd.empty() ? dir_ : cwd);
    if (!started_) {
      started_ = true;
      return Run("-f " + Quote(File("conf")) + " new-session -d -x 80 -y 25 -s zz -c " + where + " " + Quote(run)) == 0;
    }
    return Run("respawn-pane -k -t zz -c " + where + " " + Quote(run)) == 0;
  }

  // Sends tmux key names (e.g. "Enter", "F10", "C-c"; several apart by
  // blanks) or, with literal, the text as it stands.
  void Keys(const std::string& keys, bool literal = false) {
    Run("send-keys -t zz " + (literal ? "-l " + Quote(keys) : keys));
  }
  void Type(const std::string& text) { Keys(text, true); }

  // The pane's rows, with the colour sequences when asked.
  std::string Screen(bool colours = false) { return Tm(std::string("capture-pane -p ") + (colours ? "-e " : "") + "-t zz"); }
  // A tmux format expanded for the pane (e.g. "#{pane_tty}").
  std::string Display(const std::string& format) { return Chomp(Tm("display-message -p -t zz " + Quote(format))); }
  // The pane's text as one line, row after row at the pane's full width: a
  // line the program's screen wrapped at the last column reads unbroken,
  // whatever the length of the paths in it.
  std::string Text() {
    const int width = std::atoi(Display("#{pane_width}").c_str());
    std::string all;
    std::istringstream rows(Screen());
    for (std::string row; std::getline(rows, row);) {
      int columns = 0;
      for (unsigned char c : row) columns += (c & 0xC0) != 0x80;  // a UTF-8 character each
      all += row;
      if (columns < width) all.append(static_cast<std::size_t>(width - columns), ' ');
    }
    return all;
  }
  // Waits until the pane shows the text (read across the wraps).
  bool WaitFor(const std::string& text, int seconds = 30) {
    return Poll([&] { return Text().find(text) != std::string::npos; }, seconds);
  }
  // The command's exit status once it has ended (128 + the signal after a
  // signal), or -1 after the deadline.
  int WaitForExit(int seconds = 30) {
    if (alone_) {
      if (!Poll([&] { return Display("#{pane_dead}") == "1"; }, seconds)) return -1;
      return std::atoi(Display("#{pane_dead_status}").c_str());
    }
    const std::string file = File("status");
    if (!Poll([&] { return std::filesystem::exists(file); }, seconds)) return -1;
    return std::atoi(ReadFile(file).c_str());
  }
  // The process the command runs (the first the pane's command shell
  // started), or -1 when none is seen in time.
  int ProgramPid(int seconds = 20) {
    int pid = -1;
    Poll(
        [&] {
          const std::string shell = Chomp(ReadFile(File("pid")));
          if (!shell.empty()) pid = std::atoi(ShellOutput("pgrep -P " + shell + " | head -n 1").c_str());
          return pid > 0;
        },
        seconds);
    return pid > 0 ? pid : -1;
  }

  // Gives the pane's terminal another size, as a sysop resizing the window
  // (the program gets its SIGWINCH).
  void Resize(int columns, int rows) {
    Run("resize-window -t zz -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }
  // Sends what programs write to the pane's terminal to a file as well.
  void PipeOutputTo(const std::string& file) { Run("pipe-pane -O -t zz " + Quote("cat >> " + Quote(file))); }
  // The server's paste buffers, which a clipboard request would fill.
  std::string Buffers() { return Tm("list-buffers"); }
  // What a program may leave changed on a terminal: the screen in use, the
  // cursor, the keypad and mouse modes, the size and the title.
  std::string State() {
    return Display(
        "alternate=#{alternate_on} cursor=#{cursor_flag} keypad=#{keypad_flag} "
        "cursorkeys=#{keypad_cursor_flag} insert=#{insert_flag} mouse=#{mouse_any_flag} "
        "origin=#{origin_flag} wrap=#{wrap_flag} size=#{pane_width}x#{pane_height} title=#{pane_title}");
  }
  // The terminal modes now and before the command ran, as stty -g gives them.
  std::string Modes() { return Chomp(ShellOutput("stty -g -F " + Quote(Display("#{pane_tty}")) + " 2>&1")); }
  std::string ModesBefore() { return Chomp(ReadFile(File("modes"))); }

  // Ends the server: the pane's terminal goes, and a program still on it
  // gets its hang-up.
  void Kill() {
    if (!started_) return;
    started_ = false;
    const std::string socketPath = Display("#{socket_path}");
    Run("kill-server");
    if (!socketPath.empty()) ::unlink(socketPath.c_str());
  }

  static std::string Quote(const std::string& s) { return ShellQuote(s); }

 private:
  bool Launch(const std::string& command, const std::string& cwd, bool held) {
    alone_ = false;
    for (const char* f : {"status", "status.new", "pid", "modes", "go"}) {
      std::error_code ignored;
      std::filesystem::remove(File(f), ignored);
    }
    // The command's shell writes its own pid; the program is its child.
    std::string script = "stty -g > " + Quote(File("modes")) + "; ";
    if (held) script += "while [ ! -e " + Quote(File("go")) + " ]; do sleep 0.05; done; ";
    script += "sh -c " + Quote("echo $$ > " + Quote(File("pid")) + "; " + command) + "; echo $? > " +
              Quote(File("status.new")) + " && mv " + Quote(File("status.new")) + " " + Quote(File("status")) +
              "; exec sleep 100000";
    const std::string run = "env -u ZEZERAD_NO_TERMINAL sh -c " + Quote(script);
    const std::string where = Quote(cwd.empty() ? dir_ : cwd);
    bool ok;
    if (!started_) {
      started_ = true;
      ok = Run("-f " + Quote(File("conf")) + " new-session -d -x 80 -y 25 -s zz -c " + where + " " + Quote(run)) == 0;
    } else {
      ok = Run("respawn-pane -k -t zz -c " + where + " " + Quote(run)) == 0;
    }
    // The modes are recorded before anything else runs.
    return ok && Poll([&] { return !ReadFile(File("modes")).empty(); }, 20);
  }

  std::string File(const std::string& what) const { return dir_ + "/" + tag_ + "." + what; }
  static std::string Chomp(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  int Run(const std::string& args) {
    const int status = std::system(("tmux -L " + tag_ + " " + args + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Tm(const std::string& args) { return ShellOutput("tmux -L " + tag_ + " " + args + " 2>/dev/null"); }

  static inline std::atomic<int> counter_{0};
  std::string tag_, dir_;
  bool started_ = false;
  bool alone_ = false;  // the command runs as the pane's own program
};

}  // namespace support

// SPDX-License-Identifier: MIT
#include "doorkit/platform/controlling_terminal.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "doorkit/platform/file_ops.h"

namespace doorkit {

namespace {

bool gClaimed = false;
std::vector<int> gCallerFds;  // the caller's line, as the door has it

bool Stat(int fd, struct stat& st) { return fd >= 0 && ::fstat(fd, &st) == 0; }

// A process as the kernel records it: its command's name, its parent and its
// controlling terminal's device number (0 when there is none).
struct ProcessRecord {
  std::string command;
  long parent = 0;
  dev_t tty = 0;
};

bool ReadProcessRecord(const std::string& pid, ProcessRecord& out) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The command name in parentheses may hold blanks: the fields are counted
  // from the last ")". After it: state, ppid, pgrp, session, tty_nr.
  const std::size_t open = line.find('(');
  const std::size_t at = line.rfind(')');
  if (open == std::string::npos || at == std::string::npos || at < open) return false;
  std::string rest = line.substr(at + 1);
  char state = 0;
  long ppid = 0, pgrp = 0, session = 0, tty = 0;
  if (std::sscanf(rest.c_str(), " %c %ld %ld %ld %ld", &state, &ppid, &pgrp, &session, &tty) != 5) return false;
  const auto nr = static_cast<unsigned long>(tty);
  // tty_nr: minor in bits 31-20 and 7-0, major in bits 15-8.
  out.command = line.substr(open + 1, at - open - 1);
  out.parent = ppid;
  out.tty = makedev((nr >> 8) & 0xFFF, (nr & 0xFF) | ((nr >> 12) & 0xFFF00));
  return true;
}

dev_t ControllingTerminalDevice() {
  ProcessRecord self;
  return ReadProcessRecord("self", self) ? self.tty : 0;
}

bool IsShell(const std::string& command) {
  for (const char* shell : {"sh", "bash", "dash", "zsh", "ksh", "mksh", "ash", "busybox", "fish", "tcsh", "csh"})
    if (command == shell) return true;
  return false;
}

// The process that started the leader of the door's session, when the
// session was started for the door: the door leads it, or the leader and
// everything between it and the door are shells (the one a window or ssh
// runs the command with, a script's). 0 when a program of another kind is
// among them (a board started in that window, which then starts the door),
// or when it cannot be told.
long StarterOfTheDoorsSession() {
  const pid_t leader = ::getsid(0);
  long pid = ::getpid();
  ProcessRecord record;
  for (int steps = 0; steps < 16; ++steps) {
    if (!ReadProcessRecord(std::to_string(pid), record)) return 0;
    if (pid != ::getpid() && !IsShell(record.command)) return 0;
    if (pid == leader) return record.parent;
    pid = record.parent;
  }
  return 0;
}

// The process id a terminal multiplexer's variable names: TMUX is
// "socket,server-pid,session", STY is "pid.tty.host".
long NamedProcess(const char* variable, char before, char after) {
  const char* value = std::getenv(variable);
  if (value == nullptr) return 0;
  std::string_view text = value;
  if (before != 0) {
    const std::size_t at = text.find(before);
    if (at == std::string_view::npos) return 0;
    text.remove_prefix(at + 1);
  }
  text = text.substr(0, text.find(after));
  long pid = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || pid > 99999999) return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// SSH_TTY names the controlling terminal: ssh -t made it.
bool SshTerminal(dev_t tty) {
  const char* name = std::getenv("SSH_TTY");
  struct stat st {};
  return name != nullptr && ::stat(name, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == tty;
}

// The session was started for the door by ssh -t, or in a tmux or screen
// window that the server which TMUX or STY names made for it.
bool SysopsLookAlike(dev_t tty) {
  const long starter = StarterOfTheDoorsSession();
  if (starter <= 1) return false;
  return SshTerminal(tty) || starter == NamedProcess("TMUX", ',', ',') || starter == NamedProcess("STY", 0, '.');
}

}  // namespace

TerminalOwner ControllingTerminalOwner() {
  const dev_t tty = ControllingTerminalDevice();
  if (tty == 0) return TerminalOwner::None;
  const bool onStdio = IsControllingTerminal(0) || IsControllingTerminal(1);
  if (!onStdio && !IsControllingTerminal(2)) return gClaimed ? TerminalOwner::Sysop : TerminalOwner::NotHanded;
  // A job of a shell with job control: the sysop's.
  if (::getpgrp() != ::getsid(0)) return TerminalOwner::Sysop;
  if (gClaimed || SysopsLookAlike(tty)) return TerminalOwner::Sysop;
  // Only stderr there: the console a board logs its doors' messages on.
  return onStdio ? TerminalOwner::Board : TerminalOwner::NotHanded;
}

void ClaimControllingTerminal(bool claimed) { gClaimed = claimed; }

bool LeadsItsSession() { return ::getsid(0) == ::getpid(); }

bool IsControllingTerminal(int fd) {
  // Only the controlling terminal tells the process its session.
  if (fd < 0 || !::isatty(fd)) return false;
  pid_t session = ::tcgetsid(fd);
  return session >= 0 && session == ::getsid(0);
}

bool IsControllingTerminalDevice(std::string_view path) {
  struct stat st {};
  if (path.empty() || ::stat(std::string(path).c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  dev_t own = ControllingTerminalDevice();
  return own != 0 && st.st_rdev == own;
}

bool SameOpenFile(int a, int b) {
  struct stat x {}, y {};
  return a >= 0 && b >= 0 && ::fstat(a, &x) == 0 && ::fstat(b, &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino && x.st_rdev == y.st_rdev;
}

// Which stderr is the caller's line, or may be before the line is known:
// - any, on a terminal a board made for the door (rule in
//   platform/controlling_terminal.h): stderr is that terminal, or a pipe
//   the board may show the caller as well as log (one does);
// - another terminal that is standard input or output: a board may hand a
//   terminal over without making it the door's own;
// - a pipe or socket that is standard input's or output's while standard
//   input is no terminal but may carry a caller: a board relaying the door's
//   output. (Standard input at the sysop's terminal, stderr into a pipe:
//   "a-door ... 2>&1 | tee", which is the sysop's.)
// - any descriptor the door uses as the caller's line.
// A regular file, /dev/null or a board's log (a pipe, the journal's socket)
// is written.
bool StderrIsCallersLine() {
  struct stat err {};
  if (!Stat(2, err)) return true;  // nothing to write to
  for (int fd : gCallerFds)
    if (SameOpenFile(2, fd)) return true;
  if (ControllingTerminalOwner() == TerminalOwner::Board) return true;
  if (S_ISREG(err.st_mode)) return false;
  const bool sharesStdio = SameOpenFile(2, 0) || SameOpenFile(2, 1);
  if (::isatty(2)) return !IsControllingTerminal(2) && sharesStdio;
  return sharesStdio && !::isatty(0) && CanCarryCaller(0);
}

void SetCallerLineDescriptor(int fd) {
  if (fd >= 0) gCallerFds.push_back(fd);
}

}  // namespace doorkit

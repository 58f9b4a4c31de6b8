#include "platform/controlling_terminal.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

bool gClaimed = false;

// A process as the kernel records it: its parent and its controlling
// terminal's device number (0 when there is none).
struct ProcessRecord {
  long parent = 0;
  dev_t tty = 0;
};

bool ReadProcessRecord(const std::string& pid, ProcessRecord& out) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The command name in parentheses may hold blanks: the fields are counted
  // from the last ")". After it: state, ppid, pgrp, session, tty_nr.
  std::size_t at = line.rfind(')');
  if (at == std::string::npos) return false;
  std::string rest = line.substr(at + 1);
  char state = 0;
  long ppid = 0, pgrp = 0, session = 0, tty = 0;
  if (std::sscanf(rest.c_str(), " %c %ld %ld %ld %ld", &state, &ppid, &pgrp, &session, &tty) != 5) return false;
  const auto nr = static_cast<unsigned long>(tty);
  // tty_nr: minor in bits 31-20 and 7-0, major in bits 15-8.
  out.parent = ppid;
  out.tty = makedev((nr >> 8) & 0xFFF, (nr & 0xFF) | ((nr >> 12) & 0xFFF00));
  return true;
}

dev_t ControllingTerminalDevice() {
  ProcessRecord self;
  return ReadProcessRecord("self", self) ? self.tty : 0;
}

// The process that started the leader of the door's session.
long SessionLeaderParent() {
  const pid_t leader = ::getsid(0);
  if (leader == ::getpid()) return ::getppid();
  ProcessRecord record;
  return leader > 0 && ReadProcessRecord(std::to_string(leader), record) ? record.parent : 0;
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

// SSH_TTY names the controlling terminal: ssh -t started the door.
bool StartedBySsh(dev_t tty) {
  const char* name = std::getenv("SSH_TTY");
  struct stat st {};
  return name != nullptr && ::stat(name, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == tty;
}

bool SysopsLookAlike(dev_t tty) {
  if (StartedBySsh(tty)) return true;
  const long starter = SessionLeaderParent();
  if (starter <= 1) return false;
  return starter == NamedProcess("TMUX", ',', ',') || starter == NamedProcess("STY", 0, '.');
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

#include "platform/controlling_terminal.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// The device number of the controlling terminal, from the kernel's record of
// the process; 0 when there is none.
dev_t ControllingTerminalDevice() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  // The command name in parentheses may hold blanks: the fields are counted
  // from the last ")". After it: state, ppid, pgrp, session, tty_nr.
  std::size_t at = line.rfind(')');
  if (at == std::string::npos) return 0;
  std::string rest = line.substr(at + 1);
  char state = 0;
  long ppid = 0, pgrp = 0, session = 0, tty = 0;
  if (std::sscanf(rest.c_str(), " %c %ld %ld %ld %ld", &state, &ppid, &pgrp, &session, &tty) != 5) return 0;
  const auto nr = static_cast<unsigned long>(tty);
  // tty_nr: minor in bits 31-20 and 7-0, major in bits 15-8.
  return makedev((nr >> 8) & 0xFFF, (nr & 0xFF) | ((nr >> 12) & 0xFFF00));
}

}  // namespace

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

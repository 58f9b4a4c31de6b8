// SPDX-License-Identifier: MIT
// A child process in a session of its own whose controlling terminal is the
// slave side of a fresh pseudo-terminal (support/pty_pair.h), so that the
// sysop's view and the local keyboard can start there; the test holds the
// master, the terminal's far end. Free of the test framework: the child's
// body reports through its exit code.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "support/pty_pair.h"

namespace support {

struct PtyChild {
  PtyPair pty{{.rows = 25, .columns = 80}};
  int& master = pty.master;
  pid_t pid = -1;

  // Starts body(tty) in the child with TERM=xterm-256color and the view not
  // kept off; body never returns. False when no child could be started.
  template <typename Body>
  bool Start(Body body) {
    if (!pty.Open()) return false;
    pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
      pty.CloseMaster();
      ::setsid();
      int tty = ::open(pty.name.c_str(), O_RDWR);  // the session's controlling terminal
      ::ioctl(tty, TIOCSCTTY, 0);
      pty.CloseSlave();
      ::setenv("TERM", "xterm-256color", 1);
      ::unsetenv("ZEZERAD_NO_TERMINAL");
      body(tty);
      ::_exit(99);
    }
    pty.CloseSlave();
    return true;
  }

  // Reads what the terminal was sent until text appears (or the child ends).
  bool ReadUntil(std::string& out, const std::string& text) {
    for (int rounds = 0; rounds < 200; ++rounds) {
      if (out.find(text) != std::string::npos) return true;
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out.find(text) != std::string::npos;
  }

  // The child's exit code, or 1000 + the signal that ended it. The
  // terminal's settings as the child left them go to modes.
  int Wait(termios* modes = nullptr) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (modes) ::tcgetattr(master, modes);
    pty.CloseMaster();
    if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

}  // namespace support

// SPDX-License-Identifier: MIT
#include "node.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "doorkit/platform/write_all.h"
#include "doorkit/serial/telnet.h"
#include "handover.h"

using namespace doorkit;

namespace board {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAnswerWaitMs = 1000;   // for the client's answers to the offers
constexpr int kOutputAfterEndMs = 2000;  // for the door's last output once it has ended
constexpr std::size_t kMostPending = 65536;

void Say(int node, const std::string& text) {
  std::string line = "node " + std::to_string(node) + ": " + text + "\n";
  (void)WriteAll(STDOUT_FILENO, line);
}

int MsLeft(Clock::time_point until) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

void ReplaceAll(std::string& text, std::string_view what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// The door's process, before its program starts: the signals as a program
// expects them, the working directory, then the program.
[[noreturn]] void ExecDoor(const BoardOptions& options, const std::vector<std::string>& command) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) {
    std::fprintf(stderr, "cannot change to %s: %s\r\n", options.cwd.c_str(), std::strerror(errno));
    _exit(126);
  }
  std::vector<char*> argv;
  for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  std::fprintf(stderr, "cannot start %s: %s\r\n", argv[0], std::strerror(errno));
  _exit(127);
}

// The signal read from the descriptor, or 0.
int ReadSignal(int sigFd) {
  signalfd_siginfo info{};
  return read(sigFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo) : 0;
}

// An offer of the board's still waits for the client's answer.
bool AnswersPending(const TelnetState& t) {
  auto asked = [](TelnetOptionState s) { return s == TelnetOptionState::WantYes || s == TelnetOptionState::WantNo; };
  return asked(t.local[telnet::kEcho]) || asked(t.local[telnet::kSuppressGoAhead]) ||
         asked(t.local[telnet::kBinary]) || asked(t.remote[telnet::kBinary]);
}

// The offers, then the client's answers as far as they come within a
// second, taking off the connection nothing but telnet commands: what the
// caller types meanwhile stays there for the door. False: the caller left.
bool Negotiate(int fd, TelnetState& negotiation) {
  std::string offers;
  TelnetOffer(negotiation, offers);
  if (WriteAll(fd, offers, kAnswerWaitMs) != 0) return false;
  const auto until = Clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
  while (AnswersPending(negotiation)) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, MsLeft(until));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return true;
    char peeked[512];
    const ssize_t n = recv(fd, peeked, sizeof peeked, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0) return false;
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return false;
    }
    const std::size_t commands = LeadingTelnetCommands(std::string_view(peeked, static_cast<std::size_t>(n)));
    if (commands > 0) {
      char taken[512];
      if (recv(fd, taken, commands, 0) != static_cast<ssize_t>(commands)) return false;
      std::string data, reply;
      TelnetDecode(negotiation, reinterpret_cast<const std::uint8_t*>(taken), commands, data, reply);
      if (!reply.empty() && WriteAll(fd, reply, kAnswerWaitMs) != 0) return false;
    } else if (static_cast<std::uint8_t>(peeked[0]) != telnet::kIac ||
               (n >= 2 && static_cast<std::uint8_t>(peeked[1]) == telnet::kIac)) {
      return true;  // a key: the door's
    } else {
      poll(nullptr, 0, 10);  // the rest of a command is on its way
      if (MsLeft(until) == 0) return true;
    }
  }
  return true;
}

struct Door {
  pid_t pid = -1;
  int status = 0;
  bool ended = false;
  // After a hang-up: when the door is sent SIGTERM, then SIGKILL.
  Clock::time_point terminateAt{}, killAt{};
  int stage = 0;  // 0 running, 1 SIGHUP sent, 2 SIGTERM sent, 3 SIGKILL sent
};

// The signal to the door's process group (it leads a session of its own),
// or to the door alone when it has left the group.
void SignalDoor(const Door& door, int sig) {
  if (kill(-door.pid, sig) != 0) kill(door.pid, sig);
}

void HangUpDoor(Door& door, const BoardOptions& options) {
  if (door.ended || door.stage > 0) return;
  SignalDoor(door, SIGHUP);
  door.stage = 1;
  door.terminateAt = Clock::now() + std::chrono::seconds(options.hangUpGraceSeconds);
  door.killAt = door.terminateAt + std::chrono::seconds(5);
}

// Moves a hung-up door that does not end on to SIGTERM, then SIGKILL; the
// milliseconds to the next step, or -1.
int EscalateDoor(Door& door) {
  if (door.ended || door.stage == 0 || door.stage == 3) return -1;
  if (door.stage == 1 && MsLeft(door.terminateAt) == 0) {
    SignalDoor(door, SIGTERM);
    door.stage = 2;
  }
  if (door.stage == 2 && MsLeft(door.killAt) == 0) {
    SignalDoor(door, SIGKILL);
    door.stage = 3;
    return -1;
  }
  return MsLeft(door.stage == 1 ? door.terminateAt : door.killAt);
}

void ReapDoor(Door& door) {
  if (!door.ended && waitpid(door.pid, &door.status, WNOHANG) == door.pid) door.ended = true;
}

// The stdio route: the board relays between the caller's connection and the
// door's pseudo-terminal until the door has ended and its output is out.
void RelayPty(const BoardOptions& options, int fd, int master, int sigFd, Door& door, TelnetState& negotiation) {
  std::string toDoor, toCaller;
  bool callerGone = false, outputEnded = false;
  Clock::time_point outputUntil{};
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  for (;;) {
    if (door.ended && (outputEnded || MsLeft(outputUntil) == 0) && (toCaller.empty() || callerGone)) return;
    pollfd p[3] = {{sigFd, POLLIN, 0}, {fd, 0, 0}, {master, 0, 0}};
    if (!callerGone) {
      if (toDoor.size() < kMostPending) p[1].events |= POLLIN;
      if (!toCaller.empty()) p[1].events |= POLLOUT;
    }
    if (!outputEnded) {
      if (toCaller.size() < kMostPending || callerGone) p[2].events |= POLLIN;
      if (!toDoor.empty()) p[2].events |= POLLOUT;
    }
    int timeout = EscalateDoor(door);
    if (door.ended) timeout = timeout < 0 ? MsLeft(outputUntil) : std::min(timeout, MsLeft(outputUntil));
    if (poll(p, 3, timeout) < 0 && errno != EINTR) return;

    if (p[0].revents & POLLIN) {
      for (int sig; (sig = ReadSignal(sigFd)) != 0;) {
        if (sig != SIGCHLD) HangUpDoor(door, options);  // the board is closing: the caller is cut off
      }
      const bool wasEnded = door.ended;
      ReapDoor(door);
      if (door.ended && !wasEnded) outputUntil = Clock::now() + std::chrono::milliseconds(kOutputAfterEndMs);
    }
    if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[4096];
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        callerGone = true;
        toCaller.clear();
        HangUpDoor(door, options);
      } else if (n > 0) {
        std::string reply;
        TelnetDecode(negotiation, reinterpret_cast<const std::uint8_t*>(buf), static_cast<std::size_t>(n), toDoor, reply);
        toCaller += reply;
      }
    }
    if ((p[1].revents & POLLOUT) && !toCaller.empty()) {
      const ssize_t n = send(fd, toCaller.data(), toCaller.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) toCaller.erase(0, static_cast<std::size_t>(n));
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        callerGone = true;
        toCaller.clear();
        HangUpDoor(door, options);
      }
    }
    if (p[2].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[4096];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n > 0 && !callerGone) TelnetEscape(std::string_view(buf, static_cast<std::size_t>(n)), toCaller);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) outputEnded = true;  // EIO: the door's side is closed
    }
    if ((p[2].revents & POLLOUT) && !toDoor.empty()) {
      const ssize_t n = write(master, toDoor.data(), toDoor.size());
      if (n > 0) toDoor.erase(0, static_cast<std::size_t>(n));
    }
  }
}

// The socket route: the door has the caller's connection; the board passes
// on what the door writes to its standard output and error, and waits.
void WaitForSocketDoor(const BoardOptions& options, int fd, int output, int sigFd, Door& door, int node) {
  std::string line;
  bool outputEnded = false;
  Clock::time_point outputUntil{};
  for (;;) {
    if (door.ended && (outputEnded || MsLeft(outputUntil) == 0)) break;
    pollfd p[2] = {{sigFd, POLLIN, 0}, {output, outputEnded ? short{0} : short{POLLIN}, 0}};
    int timeout = EscalateDoor(door);
    if (door.ended) timeout = MsLeft(outputUntil);
    if (poll(p, 2, timeout) < 0 && errno != EINTR) break;
    if (p[0].revents & POLLIN) {
      for (int sig; (sig = ReadSignal(sigFd)) != 0;) {
        if (sig != SIGCHLD && door.stage == 0) {
          shutdown(fd, SHUT_RDWR);  // the board is closing: the line drops under the door
          HangUpDoor(door, options);
        }
      }
      const bool wasEnded = door.ended;
      ReapDoor(door);
      if (door.ended && !wasEnded) outputUntil = Clock::now() + std::chrono::milliseconds(kOutputAfterEndMs);
    }
    if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[4096];
      const ssize_t n = read(output, buf, sizeof buf);
      if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR))) outputEnded = true;
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] == '\n') {
          Say(node, "door: " + line);
          line.clear();
        } else if (buf[i] != '\r') {
          line += buf[i];
        }
      }
    }
  }
  if (!line.empty()) Say(node, "door: " + line);
}

std::string EndText(const Door& door) {
  if (!door.ended) return "the door did not end";
  if (WIFEXITED(door.status)) return "the door ended with exit code " + std::to_string(WEXITSTATUS(door.status));
  return "the door was ended by signal " + std::to_string(WTERMSIG(door.status));
}

}  // namespace

std::vector<std::string> DoorCommand(const std::vector<std::string>& door, int node, const std::string& dropDir,
                                     const std::string& dropFile) {
  std::vector<std::string> command = door;
  for (std::string& arg : command) {
    ReplaceAll(arg, "{node}", std::to_string(node));
    ReplaceAll(arg, "{dropdir}", dropDir);
    ReplaceAll(arg, "{dropfile}", dropFile);
  }
  return command;
}

namespace {

sigset_t BoardSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, s);
  return set;
}

}  // namespace

void BlockBoardSignals() {
  const sigset_t set = BoardSignals();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

int BoardSignalFd() {
  const sigset_t set = BoardSignals();
  return signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

int RunNode(const BoardOptions& options, int fd, int node) {
  const int sigFd = BoardSignalFd();
  if (sigFd < 0) return 1;
  TelnetState negotiation;
  if (!Negotiate(fd, negotiation)) {
    Say(node, "the caller left before the door started");
    return 0;
  }

  // The drop file, in the node's own directory.
  const std::string dropDir = options.dropRoot + "/node" + std::to_string(node);
  const bool madeDir = mkdir(dropDir.c_str(), 0700) == 0;
  if (!madeDir && errno != EEXIST) {
    Say(node, "cannot make " + dropDir + ": " + std::strerror(errno));
    return 1;
  }
  Caller caller = options.caller;
  caller.node = node;
  const bool stdio = options.io == DoorIo::Stdio;
  const std::string dropFile = dropDir + (stdio ? "/DOOR.SYS" : "/DOOR32.SYS");
  const std::string dropText = stdio ? DoorSysText(caller) : Door32SysText(caller, fd);
  const int drop = open(dropFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (drop < 0 || WriteAll(drop, dropText) != 0) {
    Say(node, "cannot write " + dropFile + ": " + std::strerror(errno));
    if (drop >= 0) close(drop);
    return 1;
  }
  close(drop);
  const std::vector<std::string> command = DoorCommand(options.door, node, dropDir, dropFile);

  Door door;
  if (stdio) {
    termios raw{};
    cfmakeraw(&raw);
    cfsetspeed(&raw, B38400);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    door.pid = forkpty(&master, nullptr, &raw, &size);
    if (door.pid == 0) ExecDoor(options, command);
    if (door.pid > 0) {
      fcntl(master, F_SETFD, FD_CLOEXEC);
      Say(node, "started " + command[0] + " (pid " + std::to_string(door.pid) + ") on a pseudo-terminal with " +
                    dropFile);
      RelayPty(options, fd, master, sigFd, door, negotiation);
      close(master);
    }
  } else {
    int output[2];
    if (pipe2(output, O_CLOEXEC) == 0) {
      door.pid = fork();
      if (door.pid == 0) {
        setsid();
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        fcntl(fd, F_SETFD, 0);  // the caller's socket is the door's to inherit
        ExecDoor(options, command);
      }
      close(output[1]);
      if (door.pid > 0) {
        Say(node, "started " + command[0] + " (pid " + std::to_string(door.pid) + ") on socket " +
                      std::to_string(fd) + " with " + dropFile);
        WaitForSocketDoor(options, fd, output[0], sigFd, door, node);
      }
      close(output[0]);
    }
  }
  if (door.pid < 0) Say(node, std::string("cannot start the door: ") + std::strerror(errno));
  if (door.pid > 0 && !door.ended) {  // the board gave up on its output: the door is ended for good
    SignalDoor(door, SIGKILL);
    waitpid(door.pid, &door.status, 0);
    door.ended = true;
  }

  unlink(dropFile.c_str());
  if (madeDir) rmdir(dropDir.c_str());
  if (door.pid > 0) Say(node, EndText(door));
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  (void)WriteAll(fd, "\r\nBack at the board: the door has ended. Goodbye!\r\n", 500);
  shutdown(fd, SHUT_RDWR);
  close(fd);
  close(sigFd);
  return door.pid > 0 ? 0 : 1;
}

}  // namespace board

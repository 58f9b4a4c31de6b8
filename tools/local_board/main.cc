// SPDX-License-Identifier: MIT
// zezerad-local-board: a board in a box. Listens for telnet callers on
// 127.0.0.1 and starts a door for each as a Linux board does, one node per
// caller, so that a door can be called from telnet or SyncTERM on this
// machine without installing a BBS.
//
//   zezerad-local-board [options] -- DOOR [ARGUMENT...]
#include <arpa/inet.h>
#include <errno.h>
#include <getopt.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "doorkit/platform/write_all.h"
#include "node.h"

using namespace doorkit;

namespace {

// Runs the board's parent process: it reads the options, prepares signals, drop directory and
// listening socket, then sits in one poll loop. The loop watches two descriptors, one for signals
// and one for new connections. An accepted caller gets a forked process that runs board::RunNode,
// while the parent keeps a map from process id to node number, which decides what number the next
// caller gets. Signals must be blocked before the signal descriptor is read and before a fork,
// since RunNode relies on inheriting the blocked mask. A closing signal stops new calls, and the
// loop then runs on until the map is empty.
const char* gName = "zezerad-local-board";

void Usage(std::FILE* out) {
  std::fprintf(out,
               "usage: %s [options] -- DOOR [ARGUMENT...]\n"
               "Listens for telnet callers on 127.0.0.1 and starts DOOR for each, one node\n"
               "per caller, as a Linux board does.\n"
               "\n"
               "  -p, --port N        the TCP port (0: a free one); required\n"
               "  -i, --io ROUTE      stdio: the door on a pseudo-terminal the board relays,\n"
               "                      with DOOR.SYS (the default); socket: the caller's\n"
               "                      socket inherited, with DOOR32.SYS (comm type 2)\n"
               "  -d, --drop DIR      node N's drop file goes to DIR/nodeN/ (default: a new\n"
               "                      directory in $TMPDIR, removed at the end)\n"
               "  -n, --nodes N       callers at once, nodes 1 to N, 1-250 (default 4)\n"
               "  -C, --cwd DIR       the door's working directory (default: this one)\n"
               "  -u, --user NAME     the caller's name in the drop file (default Guest Caller)\n"
               "  -t, --minutes M     the caller's minutes left, 1-1440 (default 60)\n"
               "  -h, --help          this text\n"
               "\n"
               "In the door's arguments {node} is the caller's node number, {dropdir} the\n"
               "node's drop directory and {dropfile} the drop file. Example:\n"
               "  %s --port 2323 -- /usr/bin/ZEZERAD {node} /opt/kesh/\n"
               "  telnet 127.0.0.1 2323\n",
               gName, gName);
}

[[noreturn]] void Fail(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", gName, text.c_str());
  std::exit(1);
}

// Returns a value within low to high or does not return, so callers need no check. Empty text
// leaves end at text, "80x" leaves end at the x, and a number too large for long sets errno, which
// is why errno is cleared first.
int Number(const char* text, int low, int high, const char* what) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < low || v > high)
    Fail(std::string(what) + " must be " + std::to_string(low) + " to " + std::to_string(high));
  return static_cast<int>(v);
}

board::BoardOptions ParseOptions(int argc, char** argv) {
  board::BoardOptions o;
  const option longOptions[] = {{"port", required_argument, nullptr, 'p'},  {"io", required_argument, nullptr, 'i'},
                                {"drop", required_argument, nullptr, 'd'},  {"nodes", required_argument, nullptr, 'n'},
                                {"cwd", required_argument, nullptr, 'C'},   {"user", required_argument, nullptr, 'u'},
                                {"minutes", required_argument, nullptr, 't'}, {"help", no_argument, nullptr, 'h'},
                                {nullptr, 0, nullptr, 0}};
  // getopt's own messages are off because the default case below reports the error.
  opterr = 0;
  // The leading "+" stops parsing at the first argument that is not an option, so the door's own
  // options are left for the door.
  for (int c; (c = getopt_long(argc, argv, "+p:i:d:n:C:u:t:h", longOptions, nullptr)) != -1;) {
    switch (c) {
      case 'p': o.port = Number(optarg, 0, 65535, "the port"); break;
      case 'i':
        if (std::strcmp(optarg, "stdio") == 0) {
          o.io = board::DoorIo::Stdio;
        } else if (std::strcmp(optarg, "socket") == 0) {
          o.io = board::DoorIo::Socket;
        } else {
          Fail("--io is stdio or socket, not " + std::string(optarg));
        }
        break;
      case 'd': o.dropRoot = optarg; break;
      case 'n': o.nodes = Number(optarg, 1, 250, "the nodes"); break;
      case 'C': o.cwd = optarg; break;
      case 'u':
        o.caller.name = optarg;
        // The name becomes a line of a drop file whose fields go by line position; a line break in
        // it would shift the fields after it.
        if (o.caller.name.empty() || o.caller.name.find_first_of("\r\n") != std::string::npos)
          Fail("the caller's name must be one line, not empty");
        break;
      case 't': o.caller.minutes = Number(optarg, 1, 1440, "the minutes"); break;
      case 'h': Usage(stdout); std::exit(0);
      default: Fail(std::string("unknown option or missing value: ") + argv[optind - 1] + " (--help lists them)");
    }
  }
  // The port starts at -1 because 0 is a valid request, for a free port.
  if (o.port < 0) Fail("--port is required (--help shows how to start a door)");
  for (int i = optind; i < argc; ++i) o.door.emplace_back(argv[i]);
  if (o.door.empty()) Fail("no door to start: give its command after --");
  return o;
}

int Listen(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) Fail(std::string("socket: ") + std::strerror(errno));
  const int on = 1;
  // Lets the board be restarted on the same port while connections of the previous run are still
  // in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    Fail("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno));
  if (listen(fd, 16) != 0) Fail(std::string("listen: ") + std::strerror(errno));
  return fd;
}

// Asks the socket rather than the options: with --port 0 the kernel picks the number, known only
// after bind.
int BoundPort(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

// The lowest node number no caller has, or 0 when all are taken.
int LowestFreeNode(const std::map<pid_t, int>& nodes, int most) {
  // With nodes 1 and 3 taken of 4, node 1 is found taken and 2 is returned. A number is free again
  // once its process has been reaped and erased from the map.
  for (int node = 1; node <= most; ++node) {
    bool taken = false;
    for (const auto& entry : nodes) taken = taken || entry.second == node;
    if (!taken) return node;
  }
  return 0;
}

void Say(const std::string& text) { (void)WriteAll(STDOUT_FILENO, text + "\n"); }

}  // namespace

int main(int argc, char** argv) {
  board::BoardOptions options = ParseOptions(argc, argv);

  // SIGCHLD (a node ended) and the signals that close the board are read
  // from a descriptor; a caller gone mid-write is an error, not a signal.
  board::BlockBoardSignals();
  // An ignored signal stays ignored across fork and exec, so ExecDoor sets SIGPIPE back to its
  // default for the door.
  signal(SIGPIPE, SIG_IGN);
  const int sigFd = board::BoardSignalFd();
  if (sigFd < 0) Fail(std::string("signalfd: ") + std::strerror(errno));

  bool madeDropRoot = false;
  if (options.dropRoot.empty()) {
    std::string pattern = (getenv("TMPDIR") != nullptr ? std::string(getenv("TMPDIR")) : "/tmp") + "/local-board.XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real directory name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a drop directory: " + std::string(std::strerror(errno)));
    options.dropRoot = pattern;
    madeDropRoot = true;
  } else if (mkdir(options.dropRoot.c_str(), 0700) == 0) {
    madeDropRoot = true;
  } else if (errno != EEXIST || !std::filesystem::is_directory(options.dropRoot)) {
    Fail("cannot use " + options.dropRoot + " for the drop files: " + std::strerror(errno));
  }

  const int listener = Listen(options.port);
  Say(std::string(gName) + ": listening on 127.0.0.1:" + std::to_string(BoundPort(listener)) + ", nodes 1-" +
      std::to_string(options.nodes) + ", drop files in " + options.dropRoot);

  std::map<pid_t, int> nodes;  // node process -> node number
  bool closing = false;
  while (!closing || !nodes.empty()) {
    // poll skips a negative descriptor, which keeps the closed listener out of the wait while the
    // last nodes end.
    pollfd p[2] = {{sigFd, POLLIN, 0}, {closing ? -1 : listener, POLLIN, 0}};
    if (poll(p, 2, -1) < 0 && errno != EINTR) break;
    if (p[0].revents & POLLIN) {
      signalfd_siginfo info{};
      // The descriptor is non-blocking, so this reads until no signal is pending.
      while (read(sigFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        // The closing flag makes this happen once; a second SIGINT or SIGTERM changes nothing.
        if (info.ssi_signo != SIGCHLD && !closing) {
          closing = true;
          close(listener);
          Say(std::string(gName) + ": closing; hanging up " + std::to_string(nodes.size()) + " caller(s)");
          // The node has SIGTERM blocked and reads it from its own descriptor, so it can hang up
          // its door and clean up instead of dying at once.
          for (const auto& [pid, node] : nodes) kill(pid, SIGTERM);
        }
      }
      // Pending SIGCHLDs merge into one, so a single signal may stand for several ended nodes;
      // waitpid is repeated until none is left. This comes before the accept below so that a
      // number just freed can go to the next caller.
      for (pid_t pid; (pid = waitpid(-1, nullptr, WNOHANG)) > 0;) nodes.erase(pid);
    }
    // closing is tested again because the signal branch may have closed the listener in this same
    // pass.
    if (!closing && (p[1].revents & POLLIN)) {
      const int caller = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (caller < 0) continue;
      const int node = LowestFreeNode(nodes, options.nodes);
      if (node == 0) {
        (void)WriteAll(caller, "All nodes are busy; please call again later.\r\n", 500);
        close(caller);
        continue;
      }
      const pid_t pid = fork();
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // a board that dies hangs its callers up
        close(listener);
        close(sigFd);
        // _exit ends the node without running the exit handlers or flushing the stdio buffers
        // copied from the board.
        _exit(board::RunNode(options, caller, node));
      }
      // When fork fails, no node number is taken and the caller is just disconnected below.
      if (pid > 0) {
        nodes[pid] = node;
        Say("node " + std::to_string(node) + ": a caller connected");
      }
      // The node has its own copy. Kept open here, descriptors would pile up with the calls, and a
      // node that returns early without a shutdown would leave its caller connected.
      close(caller);
    }
  }
  // rmdir removes an empty directory only, so a drop root that still holds something stays.
  if (madeDropRoot) rmdir(options.dropRoot.c_str());
  return 0;
}

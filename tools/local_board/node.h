// SPDX-License-Identifier: MIT
// One node of the local board: the visit of one caller, from the telnet
// offers to the drop file, the door and the hang-up.
#pragma once

#include <string>
#include <vector>

#include "drop_files.h"

namespace board {

// How the door reaches the caller: on a pseudo-terminal that the board
// relays (its standard input and output, with DOOR.SYS), or on the caller's
// socket itself, inherited (DOOR32.SYS, comm type 2).
enum class DoorIo { Stdio, Socket };

struct BoardOptions {
  int port = -1;
  DoorIo io = DoorIo::Stdio;
  std::string dropRoot;  // node N's drop file goes to dropRoot/nodeN/
  std::string cwd;       // the door's working directory; empty: the board's
  int nodes = 4;
  int hangUpGraceSeconds = 10;  // after the SIGHUP of a hang-up: then SIGTERM, 5 s later SIGKILL
  Caller caller;
  std::vector<std::string> door;  // the command, {node} {dropdir} {dropfile} replaced
};

// The door's command line for a node: {node}, {dropdir} and {dropfile} in
// any argument replaced by the node's number, drop directory and drop file.
std::vector<std::string> DoorCommand(const std::vector<std::string>& door, int node, const std::string& dropDir,
                                     const std::string& dropFile);

// The signals the board and its nodes read from a descriptor instead of
// taking them: SIGCHLD, SIGTERM, SIGINT and SIGHUP. BlockBoardSignals
// blocks them; BoardSignalFd returns a descriptor they are read from (-1
// when there is none).
void BlockBoardSignals();
int BoardSignalFd();

// The whole visit of the caller connected on fd at the node, in a process
// of its own (the node's). SIGCHLD, SIGTERM, SIGINT and SIGHUP must be
// blocked; SIGTERM, SIGINT or SIGHUP hangs the caller up. Returns the node
// process's exit status: 0, or 1 when the visit could not begin.
int RunNode(const BoardOptions& options, int fd, int node);

}  // namespace board

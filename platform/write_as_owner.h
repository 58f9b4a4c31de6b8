// SPDX-License-Identifier: MIT
// A program run as root writes into a directory another user owns (KESH's
// directory, and the files its node control file names) only what that user
// could write there: from the start to the end of each such write its
// effective user, group and supplementary groups are those of the
// directory's owner, so that no link, no path in a control file and no
// planted file makes root write where the owner cannot. The program's own
// logs in the working directory (ERROR.LOG) are written with its own
// identity. Run as any user but root, nothing changes.
#pragma once

#include <string>

namespace doorkit {

// Decides, once, whose identity the writes into dir's files take: for a
// program whose effective user is root and a directory of another owner,
// that owner's user, the directory's group and the owner's groups (those of
// the directory's group alone when the system knows no such user); else the
// program's own. An empty dir is the current directory.
void WriteAsOwnerOf(const std::string& dir);
// For a write that the owner's identity was refused: the sysop's line saying
// so ("/opt/kesh/player.dat is out of reach of user 1001, the owner of
// /opt/kesh, as whom the program writes KESH's files"); empty when writes
// take the program's own identity.
std::string RefusedAsOwner(const std::string& path);

// The scope of a write into the owner's files: the owner's identity from its
// start to its end, when one was chosen. Scopes nest.
struct AsDirectoryOwner {
  AsDirectoryOwner();
  ~AsDirectoryOwner();
  AsDirectoryOwner(const AsDirectoryOwner&) = delete;
  AsDirectoryOwner& operator=(const AsDirectoryOwner&) = delete;
  bool switched = false;
};
// The scope of a write of the program's own (ERROR.LOG): its own identity,
// also inside a scope of the owner's.
struct AsProgramUser {
  AsProgramUser();
  ~AsProgramUser();
  AsProgramUser(const AsProgramUser&) = delete;
  AsProgramUser& operator=(const AsProgramUser&) = delete;
  bool switched = false;
};
// The same for a fatal-signal handler, which ends the program: the program's
// own identity again, with calls a signal handler may make.
void ResumeOwnIdentityInSignalHandler();

}  // namespace doorkit

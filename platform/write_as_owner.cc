// SPDX-License-Identifier: MIT
#include "doorkit/platform/write_as_owner.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

#include "doorkit/platform/fault_codes.h"
#include "doorkit/platform/program_stop.h"

namespace doorkit {

namespace {

struct Identity {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

bool gChosen = false;
Identity gOwner, gOwn;
std::string gDir;
bool gAsOwner = false;  // the owner's identity is in force

// The owner's groups as the system knows them, with the directory's group.
std::vector<gid_t> GroupsOf(uid_t uid, gid_t dirGroup) {
  std::vector<char> buffer(16384);
  passwd entry{}, *found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {dirGroup};
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (::getgrouplist(found->pw_name, dirGroup, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(found->pw_name, dirGroup, groups.data(), &count) < 0) return {dirGroup};
  }
  groups.resize(static_cast<std::size_t>(count));
  return groups;
}

// Root takes another identity for its effective ids and back: the groups
// while it is still root, the user last; on the way back the user first.
bool ToOwner() {
  return ::setgroups(gOwner.groups.size(), gOwner.groups.data()) == 0 && ::setegid(gOwner.gid) == 0 &&
         ::seteuid(gOwner.uid) == 0;
}

bool ToOwn() {
  return ::seteuid(gOwn.uid) == 0 && ::setegid(gOwn.gid) == 0 &&
         ::setgroups(gOwn.groups.size(), gOwn.groups.data()) == 0;
}

std::string OwnerText() {
  return "user " + std::to_string(gOwner.uid) + ", the owner of " + gDir;
}

}  // namespace

void WriteAsOwnerOf(const std::string& dir) {
  if (gChosen) return;
  const std::string d = dir.empty() ? std::string(".") : dir;
  struct stat st {};
  if (::geteuid() != 0 || ::stat(d.c_str(), &st) != 0 || st.st_uid == 0) return;
  gOwn.uid = ::geteuid();
  gOwn.gid = ::getegid();
  const int count = ::getgroups(0, nullptr);
  gOwn.groups.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  if (count > 0 && ::getgroups(count, gOwn.groups.data()) != count) gOwn.groups.clear();
  gOwner.uid = st.st_uid;
  gOwner.gid = st.st_gid;
  gOwner.groups = GroupsOf(st.st_uid, st.st_gid);
  gDir = d;
  gChosen = true;
}

std::string RefusedAsOwner(const std::string& path) {
  if (!gChosen) return "";
  return path + " is out of reach of " + OwnerText() + ", as whom the program writes KESH's files";
}

AsDirectoryOwner::AsDirectoryOwner() {
  if (!gChosen || gAsOwner) return;
  if (!ToOwner()) {
    (void)ToOwn();
    RaiseFault(FaultAccessDenied, "taking the identity of " + OwnerText() + " to write KESH's files");
  }
  gAsOwner = switched = true;
}

AsDirectoryOwner::~AsDirectoryOwner() {
  if (!switched) return;
  (void)ToOwn();
  gAsOwner = false;
}

AsProgramUser::AsProgramUser() {
  if (!gAsOwner) return;
  (void)ToOwn();
  gAsOwner = false;
  switched = true;
}

AsProgramUser::~AsProgramUser() {
  if (!switched) return;
  if (ToOwner()) gAsOwner = true;
}

void ResumeOwnIdentityInSignalHandler() {
  if (!gAsOwner) return;
  // The system calls themselves: the C library's wrappers are not for a
  // signal handler. The process has one thread.
  (void)::syscall(SYS_setresuid, -1, gOwn.uid, -1);
  (void)::syscall(SYS_setresgid, -1, gOwn.gid, -1);
  (void)::syscall(SYS_setgroups, gOwn.groups.size(), gOwn.groups.data());
  gAsOwner = false;
}

}  // namespace doorkit

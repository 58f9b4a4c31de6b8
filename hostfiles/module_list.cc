// SPDX-License-Identifier: MIT
#include "hostfiles/module_list.h"

#include <sys/stat.h>

#include <functional>

#include "doorkit/platform/console.h"
#include "doorkit/platform/fault_codes.h"
#include "doorkit/platform/file_lookup.h"
#include "doorkit/platform/file_ops.h"
#include "doorkit/platform/file_queue.h"
#include "doorkit/platform/program_path.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/text_file.h"
#include "doorkit/platform/write_as_owner.h"

using namespace doorkit;

namespace {

// How long one wait for the list's turn lasts before the sysop is told
// that another setup holds it (and the wait goes on).
constexpr int kTurnWaitMs = 1000;

// A setup's turn at the list: the advisory lock (flock) on the list file
// itself, held from before the list is read until the new list has taken its
// place, so that setups on the same KESH directory rewrite it one after the
// other. Other programs do not know the lock. Given back when the operation
// ends (also by a fault's stop in the tests).
struct ListTurn {
  int fd = -1;
  ~ListTurn() { LeaveFileQueue(fd); }
};

bool HeldIsTheList(int fd, const std::string& path) {
  struct stat held {}, now {};
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
         held.st_ino == now.st_ino;
}

// Waits for the turn, telling the sysop once when another setup holds it. A
// turn that came on a list another setup has replaced meanwhile is given up
// for one on the list now there. No turn on what is not a readable file: the
// read that follows says why.
void TakeListTurn(const std::string& path, ListTurn& turn) {
  bool told = false;
  for (;;) {
    turn.fd = JoinFileQueue(path, kTurnWaitMs);
    if (turn.fd >= 0 && HeldIsTheList(turn.fd, path)) return;
    if (turn.fd < 0 && !WhyNotReadable(path).empty()) return;
    if (turn.fd >= 0) {
      LeaveFileQueue(turn.fd);
      turn.fd = -1;
    } else if (!told) {
      ConsoleWriteLine("Another setup is changing " + path + "; waiting for it...");
      told = true;
    }
  }
}

// A failed replacement of the list is a fault that names the list and, when
// the system says why, what stops the directory from taking a new file.
void CheckListWrite(int code, const std::string& path, FaultSite site = FaultSite::Here()) {
  if (code == 0) return;
  const std::string why = WhyNotWritableDirectory(DirectoryOfPath(path));
  RaiseFault(code, "writing " + path + (why.empty() ? std::string() : " (" + why + ")"), site);
}

TextLines OpenList(const std::string& path) {
  TextLines text;
  const int code = OpenTextLines(path, text);
  if (code == FaultAccessDenied) {
    if (std::string refused = RefusedAsOwner(path); !refused.empty() && WhyNotReadable(path).rfind("cannot", 0) == 0)
      NoteFileRefusal(refused);
  }
  CheckIo(code, "reading " + path);
  return text;
}

// Reads the next line of the list in pieces (an empty line, none); false at
// the end of the list. The first line is always there, even in an empty file.
// holdsMark tells whether the line holds the mark, even across pieces.
bool NextListLine(TextLines& text, bool first, bool& holdsMark,
                  const std::function<void(std::string_view)>& piece) {
  holdsMark = false;
  std::string tail;  // the last bytes of the line so far, for a mark cut in two
  bool more = ReadTextLinePieces(text, [&](std::string_view bytes) {
    piece(bytes);
    if (holdsMark) return;
    std::string window = tail;
    window.append(bytes);
    holdsMark = window.find(kModuleEntryMark) != std::string::npos;
    const std::size_t keep = kModuleEntryMark.size() - 1;
    tail = window.substr(window.size() > keep ? window.size() - keep : 0);
  });
  return more || first;
}

}  // namespace

std::string ModuleListPath(const std::string& setupDir) { return LookupFile(setupDir, "3rdparty.dat"); }

// Built without the 255-character cut of joined texts: a cut entry would name
// a program or a directory that does not exist.
std::string ModuleEntryCommand(const std::string& setupDir, const std::string& moduleDir) {
  return moduleDir + "/ZEZERAD * " + setupDir;
}

std::vector<std::string> ReadModuleList(const std::string& path) {
  TextLines text = OpenList(path);
  std::vector<std::string> lines;
  bool mark = false;
  for (bool first = true;; first = false) {
    std::string line;
    if (!NextListLine(text, first, mark, [&](std::string_view bytes) { line.append(bytes); })) break;
    lines.push_back(std::move(line));
  }
  return lines;
}

bool InstallEntry(const std::string& setupDir, const std::string& moduleDir) {
  AsDirectoryOwner owner;
  std::string path = ModuleListPath(setupDir);
  ListTurn turn;
  TakeListTurn(path, turn);
  TextLines text = OpenList(path);
  FileReplacement r;
  CheckListWrite(BeginFileReplacement(path, r), path);
  // The list is copied as it is read; when a line holds the mark the copy is
  // thrown away and the list is not touched.
  bool mark = false;
  for (bool first = true;; first = false) {
    if (!NextListLine(text, first, mark, [&](std::string_view bytes) { WriteFileReplacement(r, bytes); })) break;
    if (mark) {
      AbandonFileReplacement(r);
      return true;
    }
    WriteFileReplacement(r, "\r\n");
  }
  WriteFileReplacement(r, ModuleEntryCommand(setupDir, moduleDir) + "\r\n");
  WriteFileReplacement(r, std::string(kModuleEntryTitle) + "\r\n");
  CheckListWrite(FinishFileReplacement(r), path);
  return false;
}

bool RemoveEntry(const std::string& setupDir) {
  AsDirectoryOwner owner;
  std::string path = ModuleListPath(setupDir);
  ListTurn turn;
  TakeListTurn(path, turn);
  // First the number of the last line holding the mark, then the copy
  // without it and the line after it (the title).
  std::size_t last = 0;
  bool found = false;
  {
    TextLines text = OpenList(path);
    bool mark = false;
    for (std::size_t n = 0; NextListLine(text, n == 0, mark, [](std::string_view) {}); ++n) {
      if (mark) {
        last = n;
        found = true;
      }
    }
  }
  if (!found) return false;
  TextLines text = OpenList(path);
  FileReplacement r;
  CheckListWrite(BeginFileReplacement(path, r), path);
  bool mark = false;
  for (std::size_t n = 0;; ++n) {
    bool dropped = n == last || n == last + 1;
    if (!NextListLine(text, n == 0, mark, [&](std::string_view bytes) {
          if (!dropped) WriteFileReplacement(r, bytes);
        }))
      break;
    if (!dropped) WriteFileReplacement(r, "\r\n");
  }
  CheckListWrite(FinishFileReplacement(r), path);
  return true;
}

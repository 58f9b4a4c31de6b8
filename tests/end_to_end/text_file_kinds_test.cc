// SPDX-License-Identifier: MIT
// Text files that are not files, and a file of 100 MB on one line, as each
// kind of text file the program reads: the node control file, the drop file,
// the node information file and (in setup) the module list. The program ends
// or goes on in bounded time and memory, with the message for a file it
// cannot read and a line saying what the file is.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "hostfiles/module_list.h"
#include "visit_fixture.h"

namespace visit {
namespace {

// The screen's text without line breaks and blanks, so that a message that
// wrapped at the screen's edge is still found whole.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\n' && c != ' ') out += c;
  return out;
}

bool Shows(const std::string& screen, const std::string& text) {
  return Squeezed(screen).find(Squeezed(text)) != std::string::npos;
}

// The peak resident memory of a running process, in KiB; -1 when unknown.
long PeakResidentKib(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The bytes setup adds to a list in KESH's directory kesh: the entry's two lines.
std::uintmax_t ModuleEntryLength(const std::string& binary, const std::string& kesh) {
  const std::string command = fs::path(binary).parent_path().string() + "/ZEZERAD * " + kesh + "/";
  return command.size() + 2 + kModuleEntryTitle.size() + 2;
}

enum class Kind { DevZero, Fifo, Directory, Huge };

const char* KindName(Kind k) {
  switch (k) {
    case Kind::DevZero: return "a link to /dev/zero";
    case Kind::Fifo: return "a named pipe";
    case Kind::Directory: return "a directory";
    case Kind::Huge: return "100 MB on one line";
  }
  return "";
}

// What the refusal line says the file is.
const char* KindText(Kind k) {
  switch (k) {
    case Kind::DevZero: return "is a character device, not a file";
    case Kind::Fifo: return "is a named pipe (FIFO), not a file";
    case Kind::Directory: return "is a directory, not a file";
    case Kind::Huge: return "";
  }
  return "";
}

// Puts a file of the kind where path is.
void Plant(const std::string& path, Kind kind) {
  fs::remove_all(path);
  switch (kind) {
    case Kind::DevZero: fs::create_symlink("/dev/zero", path); break;
    case Kind::Fifo: ::mkfifo(path.c_str(), 0644); break;
    case Kind::Directory: fs::create_directory(path); break;
    case Kind::Huge:
      std::ofstream(path, std::ios::binary) << "start";
      fs::resize_file(path, 100u << 20);  // NULs behind it: no line end anywhere
      break;
  }
}

struct Case {
  std::string name;
  const char* file;     // in the scratch directory
  bool remote;          // a caller named by a DOOR.SYS
  bool localLogon;      // the sysop's name prompt comes before the file is read
  Kind kind;
  const char* message;  // the message for a file that cannot be read ("" for none)
  int exitCode;
  std::string found;
};

// Runs the door on a fresh sample with the file replaced; what went wrong.
std::string RunDoor(const Case& c) {
  const support::Programs& programs = support::BuiltPrograms();
  support::ScratchDir scratch{"zz_text_kinds"};
  const std::string dir = scratch.path(), kesh = dir + "/kesh/", drop = dir + "/bbs";
  std::string why;
  if (!support::MakeSample(kesh, c.remote ? "--remote " + Quote(drop) + " --device /dev/null" : "", &why))
    return "the sample was not made: " + why;
  const std::string before = ReadFile(kesh + "player.dat");
  Plant(dir + "/" + c.file, c.kind);
  support::TmuxPane t(dir);
  // Until the control file is read, a controlling terminal on standard input
  // or output may be the caller's line and is not drawn on: the door runs
  // as a sysop's script would, with the pane as its terminal only.
  const std::string away = std::string(c.file) == "kesh/node1.dat" ? " </dev/null >/dev/null" : "";
  if (!t.Start(Quote(programs.binary) + " 1 " + Quote(kesh) + away)) return "the terminal did not start";
  std::string f;
  if (c.localLogon) {
    if (!t.WaitFor("Please enter your name below", 30)) return "no name prompt:\n" + t.Screen();
    t.Keys("Enter");
  }
  if (c.kind == Kind::Huge) {
    // The file is read through and the visit goes on; the door never held it.
    // The memory's high-water mark is read while the door runs: a drop file
    // that gives no minutes ends the visit right after its first screen.
    const int pid = t.ProgramPid();
    long peak = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool began = false;
    for (;;) {
      peak = std::max(peak, PeakResidentKib(pid));
      if ((began = Shows(t.Screen(), "Shall you enter?")) || std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!began) return "the visit did not begin:\n" + t.Screen();
    if (peak < 0) f += "no memory figure for pid " + std::to_string(pid) + "; ";
    if (peak > 90 * 1024) f += "the door's memory peaked at " + std::to_string(peak) + " KiB; ";
    if (pid > 0 && PeakResidentKib(pid) >= 0) ::kill(pid, SIGTERM);
    if (t.WaitForExit(30) < 0) f += "SIGTERM did not end the door; ";
  } else {
    const int rc = t.WaitForExit(30);
    const std::string screen = t.Screen();
    if (rc != c.exitCode) f += "exit status " + std::to_string(rc) + "; ";
    if (*c.message && !Shows(screen, c.message)) f += std::string("no \"") + c.message + "\"; ";
    if (!Shows(screen, c.file + std::string(" ") + KindText(c.kind))) f += std::string("no line saying what it is; ");
    if (!f.empty()) f += "\n" + screen;
  }
  if (ReadFile(kesh + "player.dat") != before) f += "player.dat changed; ";
  if (fs::exists(kesh + "player.daX")) f += "the lock is left; ";
  return f;
}

TEST(TextFileKinds, TheDoorEndsInBoundedTimeAndMemoryWithTheRightMessage) {
  if (!support::BuiltPrograms().Ready()) GTEST_FAIL() << support::BuiltPrograms().missing;
  std::vector<Case> cases;
  for (Kind k : {Kind::DevZero, Kind::Fifo, Kind::Directory, Kind::Huge}) {
    const std::string kind = KindName(k);
    cases.push_back({"node control file as " + kind, "kesh/node1.dat", false, false, k, "is missing!", 0, ""});
    cases.push_back({"drop file as " + kind, "bbs/DOOR.SYS", true, false, k, "ERROR: Cannot load DOOR.SYS", 0, ""});
    cases.push_back({"node information as " + kind, "kesh/info.1", false, true, k, "", 5, ""});
  }
  // The huge control file leaves the door local: its name prompt comes after.
  for (Case& c : cases)
    if (c.kind == Kind::Huge && std::string(c.file) == "kesh/node1.dat") c.localLogon = true;
  std::vector<std::thread> runs;
  std::mutex turn;
  std::size_t next = 0;
  for (int worker = 0; worker < 4; ++worker) {
    runs.emplace_back([&] {
      for (;;) {
        std::size_t i;
        {
          std::lock_guard<std::mutex> lock(turn);
          if (next == cases.size()) return;
          i = next++;
        }
        cases[i].found = RunDoor(cases[i]);
      }
    });
  }
  for (std::thread& r : runs) r.join();
  for (const Case& c : cases) EXPECT_EQ(c.found, "") << c.name;
}

// Setup refuses a module list that is not a file, saying what it is, and
// copies a huge one through without holding it.
TEST(TextFileKinds, SetupWithAModuleListThatIsNotAFile) {
  if (!support::BuiltPrograms().Ready()) GTEST_FAIL() << support::BuiltPrograms().missing;
  const std::string binary = support::BuiltPrograms().binary;
  for (Kind k : {Kind::DevZero, Kind::Fifo, Kind::Huge}) {
    SCOPED_TRACE(KindName(k));
    support::ScratchDir scratch{"zz_text_kinds"};
    const std::string dir = scratch.path(), kesh = dir + "/kesh", list = kesh + "/3rdparty.dat";
    fs::create_directory(kesh);
    Plant(list, k);
    support::TmuxPane t(dir);
    ASSERT_TRUE(t.Start(Quote(binary) + " config"));
    ASSERT_TRUE(t.WaitFor("Please enter your KESH path", 30)) << t.Screen();
    t.Type(kesh);
    t.Keys("Enter");
    if (k == Kind::Huge) {
      ASSERT_TRUE(t.WaitFor("Installed!", 60)) << t.Screen();
      t.Keys("Space");
      EXPECT_EQ(t.WaitForExit(30), 0) << t.Screen();
      EXPECT_EQ(fs::file_size(list), (100u << 20) + 2 + ModuleEntryLength(binary, kesh));
    } else {
      EXPECT_EQ(t.WaitForExit(30), 5) << t.Screen();
      EXPECT_TRUE(Shows(t.Screen(), "3rdparty.dat " + std::string(KindText(k)))) << t.Screen();
    }
  }
}

}  // namespace
}  // namespace visit

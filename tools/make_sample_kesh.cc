// SPDX-License-Identifier: MIT
// make_sample_kesh: writes a small KESH directory to try the shop in, away
// from a live game: a player.dat of a few players, the node information file
// of the visiting player, the node control file (for a local logon or for
// a caller on a serial device or the BBS's line with a DOOR.SYS) and KESH's
// module list with another module in it, so that setup can be tried too.
// With --add-node, only a node's own files are added to a KESH directory
// that exists; its player.dat and module list are not touched.
//
//   make_sample_kesh [options] [DIR]
//
// Existing files are never overwritten without --force.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "doorkit/platform/file_lookup.h"
#include "doorkit/platform/file_ops.h"
#include "doorkit/platform/text.h"
#include "doorkit/platform/text_file.h"
#include "hostfiles/player_record.h"

using namespace doorkit;

namespace {

struct SamplePlayer {
  const char* name;  // as KESH shows it, with colour codes
  const char* callerName;  // the same for the BBS's drop file, plain
  std::uint8_t sex;  // 5 is female
  std::int32_t gold;
  std::int16_t strength;
  std::int16_t weapon;
  const char* weaponName;
};

// Unarmed with gold for the cheaper animals; armed, to try a sale; poor; rich.
const SamplePlayer kPlayers[] = {
    {"`%Brannoc", "Brannoc Dale", 0, 5000, 20, 0, "Foul Language"},
    {"`%Ysolde `5the Quick", "Ysolde Quick", 5, 800, 35, 4, "Doberman"},
    {"`%Tamsin", "Tamsin Reed", 5, 150, 12, 0, "Foul Language"},
    {"`%Marrek `4Goldhand", "Marrek Goldhand", 0, 2000000, 60, 0, "Foul Language"},
};
constexpr int kPlayerCount = static_cast<int>(sizeof kPlayers / sizeof kPlayers[0]);
// With --players, the players after the samples are callers of their own,
// unarmed with gold for the cheaper animals, so that many nodes can visit at
// once, each with a record of its own.
constexpr int kMostPlayers = 1000;

struct Player {
  std::string name, callerName;
  std::uint8_t sex = 0;
  std::int32_t gold = 0;
  std::int16_t strength = 0, weapon = 0;
  std::string weaponName;
};

Player PlayerAt(int k) {
  if (k < kPlayerCount) {
    const SamplePlayer& p = kPlayers[k];
    return {p.name, p.callerName, p.sex, p.gold, p.strength, p.weapon, p.weaponName};
  }
  const std::string n = NumberText(k + 1);
  return {"`%Caller " + n, "Caller " + n, 0, 5000, 20, 0, "Foul Language"};
}

struct Options {
  std::string dir = "kesh-sample";
  int node = 1;
  int player = 0;
  int players = kPlayerCount;
  bool remote = false;
  std::string dropDir;   // where DOOR.SYS goes and where the door looks for it
  std::string device;    // DEVICE1: the device COM1 uses
  bool fossil = false;   // the BBS's line on standard input and output
  int minutes = 60;
  bool force = false;
  bool addNode = false;  // only the node's files, into a KESH directory that exists
};

// The name the program was run under: make_sample_kesh in the build tree,
// zezerad-sample-kesh where it is installed.
const char* gName = "make_sample_kesh";

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: %s [options] [DIR]\n"
               "Writes a sample KESH directory DIR (default kesh-sample) to try the shop in:\n"
               "player.dat with %d players, info.N, nodeN.dat and a module list\n"
               "3rdparty.dat that holds another module (to try ZEZERAD CONFIG on).\n"
               "\n"
               "  -n, --node N        node number, 1-999 (default 1)\n"
               "  -p, --player K      record of the visiting player, 0-%d (default 0;\n"
               "                      with --players, 0 to P-1)\n"
               "  -P, --players P     player.dat with P players, %d to %d: the samples, then\n"
               "                      callers of their own (default %d)\n"
               "  -r, --remote DIR    a remote caller: nodeN.dat reads a DOOR.SYS from DIR,\n"
               "                      which is written there naming the player on COM1\n"
               "  -D, --device PATH   with --remote: COM1 is this device (DEVICE1),\n"
               "                      e.g. /dev/ttyUSB0 or a pseudo-terminal\n"
               "  -f, --fossil        with --remote: the caller is on the line the BBS\n"
               "                      hands the door on standard input and output\n"
               "  -t, --minutes M     with --remote: minutes left in DOOR.SYS (default 60)\n"
               "  -a, --add-node      add node N (info.N, nodeN.dat and, with --remote, its\n"
               "                      DOOR.SYS) to a KESH directory that exists; player.dat\n"
               "                      and 3rdparty.dat are not touched, and K must be one\n"
               "                      of player.dat's records\n"
               "      --force         overwrite files that exist\n"
               "  -h, --help          this text\n"
               "\n"
               "Then run:  ZEZERAD N DIR/   (from the directory where ERROR.LOG may go)\n"
               "or:        ZEZERAD CONFIG   (and type DIR/ at the prompt)\n",
               gName, kPlayerCount, kPlayerCount - 1, kPlayerCount, kMostPlayers, kPlayerCount);
}

[[noreturn]] void Fail(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", gName, text.c_str());
  std::exit(1);
}

bool ParseInt(const char* text, int low, int high, int& out) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
  out = static_cast<int>(v);
  return true;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  bool dirGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) Fail(a + " needs " + what);
      return argv[++i];
    };
    if (a == "-h" || a == "--help") {
      Usage(stdout);
      std::exit(0);
    } else if (a == "-n" || a == "--node") {
      if (!ParseInt(value("a node number"), 1, 999, o.node)) Fail("the node number must be 1 to 999");
    } else if (a == "-p" || a == "--player") {
      if (!ParseInt(value("a record number"), 0, kMostPlayers - 1, o.player))
        Fail("the player must be 0 to " + NumberText(kMostPlayers - 1));
    } else if (a == "-P" || a == "--players") {
      if (!ParseInt(value("a number of players"), kPlayerCount, kMostPlayers, o.players))
        Fail("the players must be " + NumberText(kPlayerCount) + " to " + NumberText(kMostPlayers));
    } else if (a == "-r" || a == "--remote") {
      o.remote = true;
      o.dropDir = value("a directory");
    } else if (a == "-D" || a == "--device") {
      o.device = value("a device path");
    } else if (a == "-f" || a == "--fossil") {
      o.fossil = true;
    } else if (a == "-t" || a == "--minutes") {
      if (!ParseInt(value("a number of minutes"), 0, 32767, o.minutes)) Fail("minutes must be 0 to 32767");
    } else if (a == "--force") {
      o.force = true;
    } else if (a == "-a" || a == "--add-node") {
      o.addNode = true;
    } else if (!a.empty() && a[0] == '-') {
      Usage(stderr);
      Fail("unknown option " + a);
    } else if (!dirGiven) {
      o.dir = a;
      dirGiven = true;
    } else {
      Fail("only one directory may be given");
    }
  }
  if (!o.remote && (!o.device.empty() || o.fossil)) Fail("--device and --fossil need --remote");
  if (!o.device.empty() && o.fossil) Fail("--device and --fossil exclude each other");
  if (o.dir.empty()) Fail("the directory must not be empty");
  if (!o.addNode && o.player >= o.players) Fail("the player must be 0 to " + NumberText(o.players - 1));
  // The node file and the printed command name the directories absolutely,
  // so the door finds them from wherever it is started.
  o.dir = std::filesystem::absolute(o.dir).lexically_normal().string();
  if (o.remote) o.dropDir = std::filesystem::absolute(o.dropDir).lexically_normal().string();
  return o;
}

std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// Creates the directory and any missing parents.
void MakeDirectory(const std::string& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) Fail("cannot create " + dir + ": " + error.message());
  if (!std::filesystem::is_directory(dir)) Fail(dir + " is not a directory");
}

void WriteFile(const std::string& path, const std::string& contents) {
  if (ReplaceFileContents(path, contents) != 0) Fail("cannot write " + path + ": " + std::strerror(errno));
  std::printf("wrote %s\n", path.c_str());
}

std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

std::string PlayerFile(const Options& o) {
  std::string bytes;
  for (int k = 0; k < o.players; ++k) {
    const Player p = PlayerAt(k);
    PlayerRecord r;
    r.bytes[162] = p.sex;
    SetGold(r, p.gold);
    SetStrength(r, p.strength);
    SetWeaponNumber(r, p.weapon);
    SetWeaponName(r, p.weaponName);
    bytes.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
  }
  return bytes;
}

std::string NodeInfoFile(const Options& o) {
  std::vector<std::string> lines(14);
  lines[0] = NumberText(o.player);
  lines[5] = PlayerAt(o.player).name;
  return CrLfLines(lines);
}

std::string ControlFile(const Options& o) {
  std::vector<std::string> lines = {
      "; Node " + NumberText(o.node) + " of the sample KESH directory",
      "SYSOPFIRST Sample",
      "SYSOPLAST Sysop",
      "BBSNAME The Sample Board",
      "STATUS ON",
  };
  if (!o.remote) {
    lines.push_back("BBSTYPE LOCAL");
  } else {
    lines.push_back("BBSTYPE DOORSYS");
    std::string drop = o.dropDir;
    if (!drop.empty() && drop.back() == '/') drop.pop_back();  // BBSDROP adds the "/"
    lines.push_back("BBSDROP " + drop);
    if (o.fossil) lines.push_back("FOSSIL");
    if (!o.device.empty()) lines.push_back("DEVICE1 " + o.device);
  }
  return CrLfLines(lines);
}

// KESH's module list as a game with one other module installed has it: the
// module's command line (an asterisk for the node) and its title.
std::string ModuleListFile(const std::string& dir) {
  return CrLfLines({dir + "modules/tavern * " + dir, "`%The `2Crooked `%Tavern"});
}

std::string DoorSysFile(const Options& o) {
  std::vector<std::string> lines(20);
  lines[0] = "COM1:";
  lines[1] = "38400";
  lines[2] = "8";
  lines[3] = NumberText(o.node);
  lines[4] = "38400";
  lines[5] = "Y";
  lines[6] = "Y";
  lines[7] = "Y";
  lines[8] = "Y";
  lines[9] = PlayerAt(o.player).callerName;
  lines[10] = "Sample Town";
  lines[14] = "30";
  lines[18] = NumberText(o.minutes);
  lines[19] = "GR";
  return CrLfLines(lines);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 0 && argv[0] != nullptr && *argv[0] != '\0') {
    const char* slash = std::strrchr(argv[0], '/');
    gName = slash != nullptr ? slash + 1 : argv[0];
  }
  Options o = ParseOptions(argc, argv);
  std::string dir = WithSlash(o.dir);
  std::string node = NumberText(o.node);
  struct Output {
    std::string path, contents;
  };
  std::vector<Output> files = {
      {dir + "info." + node, NodeInfoFile(o)},
      {dir + "node" + node + ".dat", ControlFile(o)},
  };
  if (o.addNode) {
    // The game is there: its players stay as they are, and the node's
    // player must be one of them.
    const std::string players = LookupFile(dir, "player.dat");
    std::error_code error;
    const auto size = std::filesystem::file_size(players, error);
    if (error) Fail("cannot add a node: " + players + ": " + error.message());
    const auto records = size / kPlayerRecordSize;
    if (static_cast<std::uintmax_t>(o.player) >= records)
      Fail("the player must be one of the " + std::to_string(records) + " records of " + players);
  } else {
    files.push_back({dir + "player.dat", PlayerFile(o)});
    files.push_back({dir + "3rdparty.dat", ModuleListFile(dir)});
  }
  if (o.remote) files.push_back({WithSlash(o.dropDir) + "DOOR.SYS", DoorSysFile(o)});
  // Nothing is written unless every file may be.
  for (const Output& f : files)
    if (!o.force && PathExists(f.path)) Fail(f.path + " exists; not overwritten (use --force)");
  if (!o.addNode) MakeDirectory(o.dir);
  if (o.remote) MakeDirectory(o.dropDir);
  for (const Output& f : files) WriteFile(f.path, f.contents);
  std::printf("Start the shop with:  ZEZERAD %s %s\n", node.c_str(), dir.c_str());
  std::printf("Try setup with:       ZEZERAD CONFIG   (and type %s at the prompt)\n", dir.c_str());
  return 0;
}

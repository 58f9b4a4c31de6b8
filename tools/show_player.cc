// SPDX-License-Identifier: MIT
// show_player: prints the records of KESH's player.dat as the shop sees them,
// the fields it reads and writes: the weapon's number and name, the gold,
// the strength and the sex the shop addresses the player by. It only reads
// the file, so it may be run on a live game at any time.
//
//   show_player DIR/ | FILE [RECORD]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "doorkit/platform/cp437.h"
#include "doorkit/platform/file_lookup.h"
#include "hostfiles/player_record.h"

using namespace doorkit;

namespace {

// Loads the whole file into memory, divides its length by the record size and prints one line for
// each record in the chosen range. Bad usage exits with 2, while an unreadable file or an unknown
// record goes through Fail and exits with 1.
const char* gName = "show_player";

[[noreturn]] void Fail(const std::string& text, int code = 1) {
  std::fprintf(stderr, "%s: %s\n", gName, text.c_str());
  std::exit(code);
}

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: %s DIR/ | FILE [RECORD]\n"
               "Prints the records of KESH's player.dat (in DIR, or the FILE named) as the\n"
               "shop reads and writes them: weapon number and name, gold, strength, sex.\n"
               "With RECORD (0 for the first), that record only. The file is only read.\n",
               gName);
}

// The sex number is printed beside the word because every value other than 5 reads as male. The
// name is converted from CP437 for a UTF-8 terminal.
std::string Describe(int index, const PlayerRecord& r) {
  const std::uint8_t sex = Sex(r);
  return "record " + std::to_string(index) + ": weapon " + std::to_string(WeaponNumber(r)) + " \"" +
         Cp437TextToUtf8(WeaponName(r)) + "\", gold " + std::to_string(Gold(r)) + ", strength " +
         std::to_string(Strength(r)) + ", sex " + std::to_string(sex) + (sex == 5 ? " (female)" : " (male)");
}

}  // namespace

int main(int argc, char** argv) {
  // Keeps the default name when argv[0] is missing or empty. Otherwise gName points into argv, so
  // "/usr/bin/show_player" gives "show_player" without a copy.
  if (argc > 0 && argv[0] != nullptr && *argv[0] != '\0') {
    const char* slash = std::strrchr(argv[0], '/');
    gName = slash != nullptr ? slash + 1 : argv[0];
  }
  if (argc >= 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    Usage(stdout);
    return 0;
  }
  if (argc < 2 || argc > 3 || argv[1][0] == '-') {
    Usage(stderr);
    return 2;
  }
  std::string path = argv[1];
  std::error_code error;
  // With the error_code, a failed check yields false instead of throwing, and the path is then
  // tried as a file.
  if (std::filesystem::is_directory(path, error)) path = LookupFile(path.back() == '/' ? path : path + "/", "player.dat");
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path + ": " + std::strerror(errno));
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t records = bytes.size() / kPlayerRecordSize;
  int first = 0;
  // An empty file gives last = -1, so the loop below prints nothing.
  int last = static_cast<int>(records) - 1;
  if (argc == 3) {
    char* end = nullptr;
    const long wanted = std::strtol(argv[2], &end, 10);
    // Rejects empty text and trailing characters: "2x" stops at the x. With 3 records, 0 to 2
    // pass.
    if (end == argv[2] || *end != '\0' || wanted < 0 || static_cast<std::size_t>(wanted) >= records)
      Fail(std::string("no record ") + argv[2] + " in " + path + " (" + std::to_string(records) + " records)");
    first = last = static_cast<int>(wanted);
  }
  std::printf("%s: %zu records of %zu bytes", path.c_str(), records, kPlayerRecordSize);
  if (const std::size_t rest = bytes.size() % kPlayerRecordSize; rest != 0)
    std::printf(", and %zu bytes more that are no whole record", rest);
  std::printf("\n");
  for (int k = first; k <= last; ++k) {
    PlayerRecord r;
    // k stays below the count of whole records, so the copy never reaches the leftover bytes.
    std::memcpy(r.bytes.data(), bytes.data() + static_cast<std::size_t>(k) * kPlayerRecordSize, kPlayerRecordSize);
    std::printf("%s\n", Describe(k, r).c_str());
  }
  return 0;
}

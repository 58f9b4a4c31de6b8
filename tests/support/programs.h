// SPDX-License-Identifier: MIT
// The programs the end-to-end tests run: the built ZEZERAD (from
// ZEZERAD_BINARY) and the sample KESH generator built beside it in tools/,
// with the source tree (ZEZERAD_SOURCE, else the tree the tests were built
// from). A test that needs them fails, and does not skip, when they are not
// built: ASSERT_TRUE(BuiltPrograms().Ready()) << BuiltPrograms().missing.
// Also the shell words and output that running them takes, and a sample KESH
// directory made by the generator, the one KESH fixture of the tests that
// run the program and of the benchmarks.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace support {

// The sample KESH generator as it is built beside the program.
inline std::string GeneratorBeside(const std::string& binary) {
  return (std::filesystem::path(binary).parent_path() / "tools" / "make_sample_kesh").string();
}

struct Programs {
  std::string binary, generator, source;
  // What is missing, empty when both programs are there.
  std::string missing;
  bool Ready() const { return missing.empty(); }
};

inline const Programs& BuiltPrograms() {
  static const Programs found = [] {
    namespace fs = std::filesystem;
    Programs p;
    const char* source = std::getenv("ZEZERAD_SOURCE");
#ifdef ZEZERAD_SOURCE_DIR
    p.source = source != nullptr ? source : ZEZERAD_SOURCE_DIR;
#else
    p.source = source != nullptr ? source : "";
#endif
    const char* binary = std::getenv("ZEZERAD_BINARY");
    std::error_code ec;
    if (binary == nullptr || !fs::exists(binary, ec)) {
      p.missing = binary == nullptr ? "ZEZERAD_BINARY is not set" : std::string("ZEZERAD is not built: ") + binary;
      return p;
    }
    p.binary = fs::canonical(binary).string();
    p.generator = GeneratorBeside(p.binary);
    if (!fs::exists(p.generator, ec)) p.missing = "tools/make_sample_kesh is not built (target make_sample_kesh)";
    return p;
  }();
  return found;
}

// The text as one word of a shell command, in single quotes.
inline std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell command; what it wrote on its standard output.
inline std::string ShellOutput(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// Writes a sample KESH directory with the generator (by default the one
// built beside the program) and its options; false with what it said.
inline bool MakeSample(const std::string& kesh, const std::string& options, std::string* why = nullptr,
                       const std::string& generator = "") {
  const std::string tool = generator.empty() ? BuiltPrograms().generator : generator;
  const std::string cmd = ShellQuote(tool) + " " + options + " " + ShellQuote(kesh) + " 2>&1";
  const std::string out = ShellOutput(cmd + "; echo rc=$?");
  if (out.size() >= 5 && out.compare(out.size() - 5, 5, "rc=0\n") == 0) return true;
  if (why != nullptr) *why = cmd + ": " + out;
  return false;
}

}  // namespace support

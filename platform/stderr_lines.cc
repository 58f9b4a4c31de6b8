// SPDX-License-Identifier: MIT
#include "doorkit/platform/stderr_lines.h"

#include <unistd.h>

#include "doorkit/platform/cp437.h"
#include "doorkit/platform/program_path.h"
#include "doorkit/platform/write_all.h"

namespace doorkit {

namespace {

constexpr int kStderrWaitMs = 1000;  // a stderr nobody reads does not hold up the end

}  // namespace

void WriteStderrLines(std::string_view prefix, const std::vector<std::string>& texts) {
  std::string text;
  for (const std::string& line : texts) text += std::string(prefix) + PrintableLine(line) + "\n";
  (void)WriteAll(STDERR_FILENO, text, kStderrWaitMs);
}

void WriteStderrLine(const std::string& line) { WriteStderrLines(std::string(ProgramName()) + ": ", {line}); }

}  // namespace doorkit

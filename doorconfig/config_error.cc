// SPDX-License-Identifier: MIT
#include "doorkit/doorconfig/config_error.h"

#include "doorkit/platform/clock.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/file_errors.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/sysop_message.h"

namespace doorkit {

void ReportConfigError(std::string_view text, const std::vector<std::string>& cause) {
  ConsoleWrite("\a\a");
  std::vector<std::string> lines = {"ERROR: " + std::string(text)};
  // What a refused file is, when it is not a file at all; a caller that
  // says what is wrong itself has looked at the file.
  if (std::string why = TakeFileRefusal(); !why.empty() && cause.empty()) lines.push_back(why);
  lines.insert(lines.end(), cause.begin(), cause.end());
  ReportToSysop(lines);
  ConsoleWrite("\a\a");
  Delay(2000);
}

void DoorFatalError(std::string_view text, const std::vector<std::string>& cause) {
  ReportConfigError(text, cause);
  StopProgram(0);
}

}  // namespace doorkit

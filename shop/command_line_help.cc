// SPDX-License-Identifier: MIT
#include "shop/command_line_help.h"

#include <string>
#include <string_view>

#include "doorkit/platform/cp437.h"
#include "doorkit/platform/sysop_message.h"
#include "doorkit/platform/write_all.h"
#include "zezerad_version.h"

using namespace doorkit;

namespace {

// Decides from the arguments alone whether the run ends here with a text and an exit code or goes
// on to the module. AnswerCommandLine makes two passes: the first looks for a help or version
// request, the second for an option it does not know. The first match in a pass settles the
// answer.
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;
// The exit code of a command line the program does not take, as Linux
// programs have it.
constexpr int kUsageError = 2;
// Starts with a semicolon because it is appended straight to the unknown-option message, and it
// brings the line end for both.
constexpr std::string_view kUsageLine =
    "; usage: ZEZERAD [config | <node> <kesh-dir>/ [/switches]] (ZEZERAD --help tells more)\n";

constexpr std::string_view kUsage =
    "The Gloamhaven Zez Erad! Rahkar's pet shop, a module for KESH.\n"
    "\n"
    "Usage:\n"
    "  ZEZERAD                       show the banner and end\n"
    "  ZEZERAD config                set up: enter the shop into KESH's module\n"
    "                                list (3rdparty.dat), or take it out\n"
    "  ZEZERAD <node> <kesh-dir>/ [switches]\n"
    "                                the visit of the player on that node, as\n"
    "                                KESH starts it (the directory ends in /)\n"
    "  ZEZERAD --help, -h            this text\n"
    "  ZEZERAD --version             the version\n"
    "\n"
    "Door switches (after the node and KESH's directory):\n"
    "  /B<speed>  open the line at this speed instead of the caller's\n"
    "  /C<port>   the serial port when the drop file names none\n"
    "  /L         a local logon instead of the drop file\n"
    "  /F, /H     a maintenance session, no drop file\n"
    "  /N<node>   the node number\n"
    "  /P<dir>    the directory of the drop file\n"
    "  /M<xx>     a suffix to the control file's name (node1xx.dat)\n"
    "  /R         RIP graphics in a local session\n"
    "  /U         the caller's terminal speaks UTF-8\n"
    "  /V         no local screen\n"
    "  /W         network time slices\n"
    "\n"
    "The node control file is <kesh-dir>/node<node>.dat.\n";

}  // namespace

bool AnswerCommandLine(int argc, char** argv, int& exitCode) {
  // Set before either pass, so help and version leave with 0 and only a usage error changes it.
  exitCode = 0;
  // This pass covers every argument before an unknown one is refused, so "-x --help" prints the
  // usage and ends with 0, not 2.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      (void)WriteAll(kStandardOutput, kUsage);
      return true;
    }
    if (argument == "--version") {
      (void)WriteAll(kStandardOutput, std::string("ZEZERAD ") + ZEZERAD_VERSION + "\n");
      return true;
    }
  }
  // No node number, directory or switch starts with "-".
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // The empty test comes first because an empty argument has no first character to look at.
    if (argument.empty() || argument[0] != '-') continue;
    (void)WriteAll(kStandardError, "ZEZERAD: unknown option " + PrintableLine(argument) + std::string(kUsageLine));
    exitCode = kUsageError;
    return true;
  }
  return false;
}

/*
 * Answers a request for the usage or the version from the first argument alone. The text goes
 * straight to the standard output descriptor, and true tells main to end with status 0 before it
 * installs handlers or starts the door. With false nothing has been printed and start-up goes on.
 */
#include "shop/command_line_help.h"

#include <string>
#include <string_view>

#include "platform/write_all.h"
#include "zezerad_version.h"

namespace {

constexpr int kStandardOutput = 1;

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

bool AnswerHelpOrVersion(int argc, char** argv) {
  // Must come before argv[1] is read: without arguments it is a null pointer, which a string_view
  // cannot be built from. ModuleMain then shows the banner.
  if (argc < 2) return false;
  const std::string_view first = argv[1];
  // The match is exact and minds case, so "--HELP" falls through and ModuleMain takes it as a node
  // argument.
  if (first == "--help" || first == "-h") {
    (void)WriteAll(kStandardOutput, kUsage);
    return true;
  }
  if (first == "--version") {
    (void)WriteAll(kStandardOutput, std::string("ZEZERAD ") + ZEZERAD_VERSION + "\n");
    return true;
  }
  return false;
}

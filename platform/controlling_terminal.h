// Which terminal is whose: the controlling terminal (/dev/tty) is the one the
// sysop's view is drawn on, unless the board made the caller's line that
// terminal.
#pragma once

#include <string_view>

// True when fd is the controlling terminal itself.
bool IsControllingTerminal(int fd);
// True when the device file at path is the controlling terminal (without
// opening it: a modem line is not touched).
bool IsControllingTerminalDevice(std::string_view path);
// True when both descriptors lead to the same file (a terminal, a socket).
bool SameOpenFile(int a, int b);

// SPDX-License-Identifier: MIT
// The options a Linux user tries first: --help (or -h) and --version, both
// answered on the standard output before anything else runs, so that no
// file, terminal mode or session is touched; and any other argument that
// starts with "-", which is a usage error: a line on stderr and exit code 2,
// again before anything else runs.
#pragma once

// True when the command line is answered here (the usage, the version or a
// usage error), with the program's exit code in exitCode; false for every
// other command line, which keeps its meaning.
bool AnswerCommandLine(int argc, char** argv, int& exitCode);

// The options a Linux user tries first: --help (or -h) and --version, both
// answered on the standard output before anything else runs, so that no
// file, terminal mode or session is touched.
#pragma once

// True (after printing) when the first argument asks for the usage or the
// version; false for everything else, which keeps its meaning.
bool AnswerHelpOrVersion(int argc, char** argv);

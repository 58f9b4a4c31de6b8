// SPDX-License-Identifier: MIT
#include "hostfiles/node_info.h"

#include "doorkit/platform/file_lookup.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/text_file.h"

using namespace doorkit;

void ReadNodeInfo(const std::string& path, NodeInfo& info) {
  TextLines text;
  const std::string file = LookupPath(path);
  CheckIo(OpenTextLines(file, text), "reading the node information file " + file);
  // Lines the file does not have stay as they were (empty at start); a longer
  // line keeps its first 30 characters and the rest of it is skipped.
  for (String30& line : info.lines) {
    if (TextAtEnd(text)) break;
    line = ReadTextLine(text, String30::kMax);
  }
}

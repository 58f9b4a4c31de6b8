// SPDX-License-Identifier: MIT
// KESH's node information file on arbitrary bytes: fourteen lines of at most
// thirty characters, each the start of a line of the file in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "doorkit/platform/text_file.h"
#include "fuzz/fuzz_support.h"
#include "hostfiles/node_info.h"

using namespace doorkit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzResetPlatform();
  FuzzClearDir();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = FuzzDir() + "info.1";
  FuzzWriteFile(path, bytes);
  NodeInfo info;
  if (FuzzRunStopping([&] { ReadNodeInfo(path, info); })) std::abort();  // the file exists: no fault
  // The same lines through the shared line reader.
  TextLines text = TextLinesFrom(bytes);
  for (std::size_t i = 0; i < info.lines.size(); ++i) {
    std::string expected = TextAtEnd(text) ? std::string() : ReadTextLine(text, 30);
    if (info.lines[i].view() != expected) std::abort();
  }
  return 0;
}

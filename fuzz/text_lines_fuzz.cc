// SPDX-License-Identifier: MIT
// The line reader on arbitrary bytes. The first byte picks the cut length;
// the rest is the file. Every line must be cut to the length and hold no CR,
// LF or Ctrl-Z; every read must move on until the text is at its end; and the
// pieces of a line handed over whole must be the line before it is cut.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "doorkit/platform/text_file.h"

using namespace doorkit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t max = (selector & 1) ? kTextLineMax : static_cast<std::size_t>(selector >> 1);

  TextLines text = TextLinesFrom(bytes);
  TextLines whole = TextLinesFrom(bytes);
  std::size_t reads = 0;
  while (!TextAtEnd(text)) {
    std::uint64_t before = text.taken;
    std::string line = ReadTextLine(text, max);
    if (text.taken <= before) std::abort();  // no progress: a reader stuck on one line
    if (line.size() > max) std::abort();
    if (line.find_first_of("\r\n\x1A") != std::string::npos) std::abort();
    std::string full;
    if (!ReadTextLinePieces(whole, [&](std::string_view piece) {
          if (piece.empty()) std::abort();
          full.append(piece);
        }))
      std::abort();
    if (full.substr(0, max) != line) std::abort();
    if (++reads > bytes.size() + 1) std::abort();
  }
  if (text.taken > bytes.size() || !TextAtEnd(whole)) std::abort();
  // Past the end every read is an empty line and the text stays at its end.
  if (!ReadTextLine(text, max).empty() || !TextAtEnd(text)) std::abort();
  SkipTextLines(text, 3);
  if (!TextAtEnd(text)) std::abort();
  return 0;
}

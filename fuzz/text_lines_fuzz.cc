// The line reader on arbitrary bytes. The first byte picks the line-end rule
// and the cut length; the rest is the file. Every line must be cut to the
// length, hold no line break of its rule and no Ctrl-Z, and every read must
// move on until the text is at its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const LineEnds ends = (selector & 1) ? LineEnds::AnyBreak : LineEnds::CarriageReturn;
  const std::size_t max = (selector & 2) ? kTextLineMax : static_cast<std::size_t>(selector >> 2);

  TextLines text = TextLinesFrom(bytes, ends);
  if (text.data.find('\x1A') != std::string::npos) std::abort();
  std::size_t reads = 0;
  while (!TextAtEnd(text)) {
    std::size_t before = text.pos;
    std::string line = ReadTextLine(text, max);
    if (text.pos <= before) std::abort();  // no progress: a reader stuck on one line
    if (line.size() > max) std::abort();
    if (line.find('\r') != std::string::npos) std::abort();
    if (ends == LineEnds::AnyBreak && line.find('\n') != std::string::npos) std::abort();
    if (++reads > bytes.size() + 1) std::abort();
  }
  // Past the end every read is an empty line and the text stays at its end.
  if (!ReadTextLine(text, max).empty() || !TextAtEnd(text)) std::abort();
  SkipTextLines(text, 3);
  if (!TextAtEnd(text)) std::abort();
  return 0;
}

// SPDX-License-Identifier: MIT
// The UTF-8 line on arbitrary bytes. Decoding does not depend on how the
// bytes were split into reads; and PC text without escape sequences sent as
// UTF-8 and read back is the same PC text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "doorkit/serial/utf8_line.h"

using namespace doorkit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 8;
  const std::uint8_t* bytes = data + 1;
  const std::size_t count = size - 1;

  Utf8LineDecoder whole, split;
  std::string a, b;
  Utf8LineDecode(whole, bytes, count, a);
  for (std::size_t i = 0; i < count; i += piece)
    Utf8LineDecode(split, bytes + i, count - i < piece ? count - i : piece, b);
  if (a != b) std::abort();

  std::string text;
  for (std::size_t i = 0; i < count; ++i)
    if (bytes[i] != 27 && bytes[i] != 127) text += static_cast<char>(bytes[i]);
  Utf8LineEncoder enc;
  std::string wire;
  Utf8LineEncode(enc, text, wire);
  Utf8LineDecoder dec;
  std::string back;
  Utf8LineDecode(dec, reinterpret_cast<const std::uint8_t*>(wire.data()), wire.size(), back);
  if (back != text) std::abort();
  return 0;
}

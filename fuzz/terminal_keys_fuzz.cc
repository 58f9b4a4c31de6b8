// SPDX-License-Identifier: MIT
// A terminal's bytes as PC keys, on arbitrary bytes, on both sides. Decoding
// does not depend on how the bytes were split into reads. From the sysop's
// terminal only what a PC keyboard can type comes out: an extended key has a
// scan code, a character without a PC code is one beyond ASCII, and Esc (27)
// comes only from the pause after the last byte. From the caller's line an
// extended key has a scan code too, every key is a byte's or a sequence's
// (never more keys than bytes), and nothing is left pending after the pause.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "doorkit/platform/terminal_keys.h"

using namespace doorkit;

namespace {

bool Same(const std::vector<TypedKey>& a, const std::vector<TypedKey>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].extended != b[i].extended || a[i].scan != b[i].scan || a[i].pc != b[i].pc || a[i].text != b[i].text)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 8;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  TerminalKeyDecoder whole, split;
  std::vector<TypedKey> a, b;
  DecodeTerminalKeys(whole, bytes, a);
  for (std::size_t i = 0; i < bytes.size(); i += piece) DecodeTerminalKeys(split, bytes.substr(i, piece), b);
  if (!Same(a, b)) std::abort();
  for (const TypedKey& k : a) {
    if (k.extended && k.scan == 0) std::abort();
    if (!k.extended && k.pc == 27) std::abort();
    if (!k.extended && k.pc < 0 && k.text < 0x80) std::abort();
    if (k.pc > 255) std::abort();
  }
  EndTerminalKeys(whole, a);
  if (TerminalKeysPending(whole)) std::abort();

  CallerKeyDecoder callerWhole, callerSplit;
  std::vector<TypedKey> c, d;
  DecodeCallerKeys(callerWhole, bytes, c);
  for (std::size_t i = 0; i < bytes.size(); i += piece) DecodeCallerKeys(callerSplit, bytes.substr(i, piece), d);
  if (!Same(c, d)) std::abort();
  if (c.size() > bytes.size()) std::abort();
  for (const TypedKey& k : c) {
    if (k.extended && k.scan == 0) std::abort();
    if (!k.extended && (k.pc < 0 || k.pc > 255)) std::abort();
  }
  EndCallerKeys(callerWhole, c);
  if (CallerKeysPending(callerWhole) != CallerKeysWait::None) std::abort();
  return 0;
}

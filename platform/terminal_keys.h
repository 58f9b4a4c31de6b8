// The sysop's terminal's bytes as the keys of a PC keyboard. Terminals send a
// key as a character (UTF-8), a control code or an escape sequence; the PC
// gives a character of its own set, or an extended key: 0 and the key's scan
// code. Escape sequences (cursor and function keys with their Shift, Ctrl and
// Alt forms, Alt with a character) become extended keys; one the PC has no
// key for is dropped whole, never passed on as ESC and its characters. A bare
// NUL is the PC's Ctrl-@ (0 and scan code 3), never half of a pair. ESC alone,
// with nothing after it within a short pause, is the Esc key (27).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/utf8.h"

struct TypedKey {
  bool extended = false;   // 0 and scan on the PC
  std::uint8_t scan = 0;   // an extended key's scan code
  int pc = -1;             // a character's PC code, -1 when the PC set lacks it
  char32_t text = 0;       // a character as Unicode (0 for an extended key)
};

// What has come of a sequence or a UTF-8 character whose end has not come.
struct TerminalKeyDecoder {
  std::string pending;         // an escape sequence
  bool overlong = false;       // a sequence too long to be a key: dropped up to its end
  Utf8Decoder character;       // a character beyond ASCII
  bool inCharacter = false;
  bool skipCharacter = false;  // the pending character came with Alt: dropped
};

// Decodes the bytes, appending the keys; an unfinished sequence is kept.
void DecodeTerminalKeys(TerminalKeyDecoder& decoder, std::string_view bytes, std::vector<TypedKey>& keys);
// The pause after the last bytes has passed: what is unfinished ends here
// (ESC alone is the Esc key, ESC [ and ESC O are Alt+[ and Alt+O).
void EndTerminalKeys(TerminalKeyDecoder& decoder, std::vector<TypedKey>& keys);
inline bool TerminalKeysPending(const TerminalKeyDecoder& decoder) {
  return !decoder.pending.empty() || decoder.inCharacter;
}

// How long a terminal may take between the bytes of one sequence.
constexpr int kTerminalSequencePauseMs = 50;

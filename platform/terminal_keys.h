// SPDX-License-Identifier: MIT
// A terminal's bytes as the keys of a PC keyboard, on either side of the
// session: the sysop's terminal and the caller's. Terminals send a key as a
// character, a control code or an escape sequence; the PC gives a character
// of its own set, or an extended key: 0 and the key's scan code. Escape
// sequences (cursor and function keys with their Shift, Ctrl and Alt forms)
// become extended keys by one table for both sides; one the PC has no key
// for is dropped whole, never passed on as ESC and its characters.
//
// The sysop's terminal sends UTF-8 and Alt with a character (ESC and the
// character); a bare NUL is the PC's Ctrl-@ (0 and scan code 3), never half
// of a pair. ESC alone, with nothing after it within a short pause, is the
// Esc key (27).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/platform/utf8.h"

namespace doorkit {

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

// The caller's side. The line's bytes are the PC's own characters and stay
// as they come (NUL, CR, LF and DEL included); only escape sequences are
// decoded. ESC followed by anything but "[" or "O" is the Esc key and then
// that byte, as a caller's terminal sends them; ESC alone is the Esc key once
// the pause after it has passed. A sequence that has begun (ESC [ or ESC O)
// ends with its final byte, or unfinished at a pause of kCallerSequencePauseMs,
// and is then dropped whole; a control code or a byte beyond ASCII inside it
// ends it unfinished and is a key itself. A terminal's answer (a cursor
// position report, device attributes) is no key: so an answer that comes late
// or in pieces never reaches the door as keys.
struct CallerKeyDecoder {
  std::string pending;    // ESC, or ESC and the sequence begun
  bool overlong = false;  // a sequence too long to be a key: dropped up to its end
};
enum class CallerKeysWait : std::uint8_t {
  None,      // nothing unfinished
  Escape,    // ESC alone: the Esc key once its pause has passed
  Sequence,  // a sequence begun: dropped at kCallerSequencePauseMs
};

// Decodes the line's bytes, appending the keys (a character as its byte in pc).
void DecodeCallerKeys(CallerKeyDecoder& decoder, std::string_view bytes, std::vector<TypedKey>& keys);
CallerKeysWait CallerKeysPending(const CallerKeyDecoder& decoder);
// The pause after the last byte has passed: ESC alone is the Esc key (27), a
// sequence begun is dropped.
void EndCallerKeys(CallerKeyDecoder& decoder, std::vector<TypedKey>& keys);

// How long a caller's terminal may take between the pieces of one sequence
// (or one answer) on a slow or busy line.
constexpr int kCallerSequencePauseMs = 500;

}  // namespace doorkit

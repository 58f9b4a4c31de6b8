// SPDX-License-Identifier: MIT
#include "doorkit/platform/terminal_keys.h"

#include <cstring>

#include "doorkit/platform/cp437.h"

namespace doorkit {

namespace {

constexpr char kEsc = '\x1b';
// Longer than any key's sequence: the rest is dropped up to its final byte.
constexpr std::size_t kLongestSequence = 32;

// Modifiers as the terminal's parameter gives them (the parameter less one).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

// A key of the PC's cursor and function block: its scan codes plain, with
// Shift, with Ctrl and with Alt (0: the PC has none).
struct BlockKey {
  std::uint8_t plain, shift, ctrl, alt;
};

enum Block {
  kUp, kDown, kRight, kLeft, kHome, kEnd, kPageUp, kPageDown, kInsert, kDelete, kCentre, kBackTab,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12, kBlockKeys
};

constexpr BlockKey kBlock[kBlockKeys] = {
    {72, 72, 141, 152},  {80, 80, 145, 160},  {77, 77, 116, 157},  {75, 75, 115, 155},
    {71, 71, 119, 151},  {79, 79, 117, 159},  {73, 73, 132, 153},  {81, 81, 118, 161},
    {82, 82, 146, 162},  {83, 83, 147, 163},  {76, 76, 143, 0},    {15, 15, 148, 165},
    {59, 84, 94, 104},   {60, 85, 95, 105},   {61, 86, 96, 106},   {62, 87, 97, 107},
    {63, 88, 98, 108},   {64, 89, 99, 109},   {65, 90, 100, 110},  {66, 91, 101, 111},
    {67, 92, 102, 112},  {68, 93, 103, 113},  {133, 135, 137, 139}, {134, 136, 138, 140},
};

// Alt with a character of the main block: the scan code of its key. Shifted
// characters are on the same key.
int AltScan(unsigned char c) {
  static constexpr const char* kRows[] = {"qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  static constexpr int kFirst[] = {16, 30, 43};
  static constexpr const char* kShifted = "~!@#$%^&*()_+{}|:\"<>?QWERTYUIOPASDFGHJKLZXCVBNM";
  static constexpr const char* kUnshifted = "`1234567890-=[]\\;',./qwertyuiopasdfghjklzxcvbnm";
  if (const char* at = std::strchr(kShifted, c); at != nullptr && c != '\0') c = kUnshifted[at - kShifted];
  if (c >= '1' && c <= '9') return 120 + (c - '1');
  if (c == '0') return 129;
  if (c == '-') return 130;
  if (c == '=') return 131;
  for (int row = 0; row < 3; ++row)
    if (const char* at = std::strchr(kRows[row], c); at != nullptr && c != '\0')
      return kFirst[row] + static_cast<int>(at - kRows[row]);
  return -1;
}

TypedKey Extended(int scan) {
  TypedKey k;
  k.extended = true;
  k.scan = static_cast<std::uint8_t>(scan);
  k.pc = 0;
  return k;
}

TypedKey Character(int pc, char32_t text) {
  TypedKey k;
  k.pc = pc;
  k.text = text;
  return k;
}

void AddBlockKey(int key, int modifiers, std::vector<TypedKey>& keys) {
  const BlockKey& k = kBlock[key];
  int scan = (modifiers & (kAlt | kMeta)) ? k.alt : (modifiers & kCtrl) ? k.ctrl : (modifiers & kShift) ? k.shift : k.plain;
  if (scan != 0) keys.push_back(Extended(scan));
}

// A control code or an ASCII character typed alone.
void AddAscii(unsigned char c, std::vector<TypedKey>& keys) {
  if (c == 0) {
    keys.push_back(Extended(3));  // Ctrl-@
  } else if (c == '\n' || c == '\r') {
    keys.push_back(Character(13, 13));
  } else if (c == 0x7F || c == '\b') {
    keys.push_back(Character(8, 8));
  } else {
    keys.push_back(Character(c, c));
  }
}

// Alt with one byte after ESC.
void AddAlt(unsigned char c, std::vector<TypedKey>& keys) {
  switch (c) {
    case '\r':
    case '\n': keys.push_back(Extended(28)); return;
    case 0x7F:
    case '\b': keys.push_back(Extended(14)); return;
    case '\t': keys.push_back(Extended(165)); return;
    case ' ': keys.push_back(Character(' ', ' ')); return;  // Alt+Space types a blank
    default: break;
  }
  int scan = AltScan(c);
  if (scan > 0) keys.push_back(Extended(scan));
}

// The numbers of a sequence's parameter text ("1;5"); empty ones are 0.
std::vector<int> Numbers(std::string_view text) {
  std::vector<int> out{0};
  for (char c : text) {
    if (c == ';') {
      out.push_back(0);
    } else if (out.back() < 10000) {
      out.back() = out.back() * 10 + (c - '0');
    }
  }
  return out;
}

// The key of a "~" sequence's first number.
int TildeKey(int n) {
  switch (n) {
    case 1: case 7: return kHome;
    case 2: return kInsert;
    case 3: return kDelete;
    case 4: case 8: return kEnd;
    case 5: return kPageUp;
    case 6: return kPageDown;
    case 11: case 12: case 13: case 14: case 15: return kF1 + (n - 11);
    case 17: case 18: case 19: case 20: case 21: return kF6 + (n - 17);
    case 23: return kF11;
    case 24: return kF12;
    default: return -1;
  }
}

// The key of a final letter (CSI or SS3).
int LetterKey(char final) {
  switch (final) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'E': return kCentre;
    case 'Z': return kBackTab;
    case 'P': return kF1;
    case 'Q': return kF2;
    case 'R': return kF3;
    case 'S': return kF4;
    default: return -1;
  }
}

// A whole sequence: ESC, optionally ESC again (Alt), "[" or "O", parameter
// text and a final byte. From the caller's terminal, ESC [ row ; column R is
// the answer to a position request, not F3 with a modifier.
void AddSequence(std::string_view seq, std::vector<TypedKey>& keys, bool caller = false) {
  int modifiers = 0;
  seq.remove_prefix(1);
  if (!seq.empty() && seq.front() == kEsc) {
    modifiers |= kAlt;
    seq.remove_prefix(1);
  }
  const char kind = seq.front();
  const char final = seq.back();
  std::string_view params = seq.substr(1, seq.size() - 2);
  if (caller && kind == '[' && final == 'R' && !params.empty()) return;
  if (kind == '[' && params == "[") {  // the Linux console's F1-F5: ESC [ [ A to E
    if (final >= 'A' && final <= 'E') AddBlockKey(kF1 + (final - 'A'), modifiers, keys);
    return;
  }
  for (char c : params)
    if (!(c >= '0' && c <= '9') && c != ';') return;  // private, intermediate or sub-parameter forms
  std::vector<int> n = Numbers(params);
  if (n.size() > 1 && n[1] > 1) modifiers |= n[1] - 1;
  if (kind == 'O') {
    // Old forms put the modifier right after O: ESC O 5 P.
    if (n.size() == 1 && n[0] > 1) modifiers |= n[0] - 1;
    static constexpr const char* kPad = "pqrstuvwxy";
    if (final >= 'p' && final <= 'y') {
      AddAscii(static_cast<unsigned char>('0' + (std::strchr(kPad, final) - kPad)), keys);
      return;
    }
    switch (final) {
      case 'M': AddAscii('\r', keys); return;
      case 'j': AddAscii('*', keys); return;
      case 'k': AddAscii('+', keys); return;
      case 'm': AddAscii('-', keys); return;
      case 'n': AddAscii('.', keys); return;
      case 'o': AddAscii('/', keys); return;
      default: break;
    }
  }
  int key = -1;
  if (final == '~' || final == '^') {
    key = TildeKey(n[0]);
    if (final == '^') modifiers |= kCtrl;  // rxvt's Ctrl forms
  } else {
    key = LetterKey(final);
  }
  if (key >= 0) AddBlockKey(key, modifiers, keys);
}

void AddCharacter(char32_t cp, std::vector<TypedKey>& keys) {
  // Only the PC's characters from 128 up: its glyphs of control codes would
  // type a control code.
  int pc = UnicodeToCp437(cp);
  keys.push_back(Character(pc >= 128 ? pc : -1, cp));
}

bool IsFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }
bool IsParameterOrIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x3F; }

// One byte of a sequence begun: p holds ESC (and its Alt ESC) up to start,
// then "[" or "O" and what came since. Returns false when the byte ended the
// sequence without belonging to it: it is then looked at again alone.
bool SequenceStep(std::string& p, bool& overlong, std::size_t start, unsigned char c, std::vector<TypedKey>& keys,
                  bool caller) {
  const char kind = p[start];
  // The Linux console's ESC [ [ letter.
  bool consoleForm = kind == '[' && p.size() == start + 2 && p[start + 1] == '[';
  if (kind == 'O' && p.size() == start + 1 && IsFinal(c)) {
    p.push_back(static_cast<char>(c));
    AddSequence(p, keys, caller);
    p.clear();
    return true;
  }
  if (c == '[' && kind == '[' && p.size() == start + 1) {
    p.push_back('[');
    return true;
  }
  if (consoleForm || IsFinal(c)) {
    if (consoleForm && !IsFinal(c)) {
      p.clear();
      return false;
    }
    p.push_back(static_cast<char>(c));
    if (!overlong) AddSequence(p, keys, caller);
    p.clear();
    overlong = false;
    return true;
  }
  if (IsParameterOrIntermediate(c)) {
    if (p.size() < kLongestSequence) {
      p.push_back(static_cast<char>(c));
    } else {
      overlong = true;  // kept short; its final byte still ends it
    }
    return true;
  }
  // A control code, DEL or a byte beyond ASCII inside a sequence: the
  // sequence is broken and dropped; the byte stands alone.
  p.clear();
  overlong = false;
  return false;
}

// One byte on top of what is pending. Returns false when the byte ended what
// was pending without belonging to it: it is then looked at again alone.
bool Step(TerminalKeyDecoder& d, unsigned char c, std::vector<TypedKey>& keys) {
  std::string& p = d.pending;
  if (d.inCharacter) {  // a UTF-8 character
    char32_t cp = 0;
    Utf8Step step = StepUtf8(d.character, c, cp);
    if (step == Utf8Step::More) return true;
    const bool skip = d.skipCharacter;
    d.inCharacter = d.skipCharacter = false;
    if (step == Utf8Step::Character && !skip) AddCharacter(cp, keys);
    return step != Utf8Step::Again;
  }
  if (p.empty()) {
    if (c == kEsc) {
      p.push_back(kEsc);
    } else if (c < 0x80) {
      AddAscii(c, keys);
    } else {
      char32_t cp = 0;
      // A byte that cannot start a UTF-8 character is dropped.
      d.inCharacter = StepUtf8(d.character, c, cp) == Utf8Step::More;
    }
    return true;
  }
  // An escape sequence: ESC, an optional second ESC, then "[" or "O" and the
  // rest, or a single byte (Alt with it).
  std::size_t start = (p.size() >= 2 && p[1] == kEsc) ? 2 : 1;
  if (p.size() == start) {
    if (c == kEsc && start == 1) {
      p.push_back(kEsc);
    } else if (c == '[' || c == 'O') {
      p.push_back(static_cast<char>(c));
    } else if (c >= 0x80) {
      // Alt with a character beyond ASCII: the PC has no such key; the
      // character is read whole and dropped.
      p.clear();
      char32_t cp = 0;
      d.inCharacter = d.skipCharacter = StepUtf8(d.character, c, cp) == Utf8Step::More;
    } else if (start == 2) {
      p.clear();
      keys.push_back(Extended(1));  // Alt+Esc
      return false;
    } else {
      p.clear();
      AddAlt(c, keys);
    }
    return true;
  }
  return SequenceStep(p, d.overlong, start, c, keys, false);
}

// One byte of the caller's line on top of what is pending; false as Step.
bool CallerStep(CallerKeyDecoder& d, unsigned char c, std::vector<TypedKey>& keys) {
  std::string& p = d.pending;
  if (p.empty()) {
    if (c == kEsc) {
      p.push_back(kEsc);
    } else {
      keys.push_back(Character(c, c < 0x80 ? c : Cp437ToUnicode(c)));
    }
    return true;
  }
  if (p.size() == 1) {
    if (c == '[' || c == 'O') {
      p.push_back(static_cast<char>(c));
      return true;
    }
    p.clear();
    keys.push_back(Character(27, 27));  // the Esc key, and the byte after it alone
    return false;
  }
  return SequenceStep(p, d.overlong, 1, c, keys, true);
}

}  // namespace

void DecodeCallerKeys(CallerKeyDecoder& decoder, std::string_view bytes, std::vector<TypedKey>& keys) {
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    if (!CallerStep(decoder, c, keys)) CallerStep(decoder, c, keys);
  }
}

CallerKeysWait CallerKeysPending(const CallerKeyDecoder& decoder) {
  if (decoder.pending.empty()) return CallerKeysWait::None;
  return decoder.pending.size() == 1 ? CallerKeysWait::Escape : CallerKeysWait::Sequence;
}

void EndCallerKeys(CallerKeyDecoder& decoder, std::vector<TypedKey>& keys) {
  if (decoder.pending.size() == 1) keys.push_back(Character(27, 27));
  decoder.pending.clear();
  decoder.overlong = false;
}

void DecodeTerminalKeys(TerminalKeyDecoder& decoder, std::string_view bytes, std::vector<TypedKey>& keys) {
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    if (!Step(decoder, c, keys)) Step(decoder, c, keys);
  }
}

void EndTerminalKeys(TerminalKeyDecoder& decoder, std::vector<TypedKey>& keys) {
  const std::string& p = decoder.pending;
  if (!decoder.overlong) {
    if (p == "\x1b") {
      keys.push_back(Character(27, 27));
    } else if (p == std::string("\x1b\x1b", 2)) {
      keys.push_back(Extended(1));
    } else if (p == "\x1b[") {
      AddAlt('[', keys);
    } else if (p == "\x1bO") {
      AddAlt('O', keys);
    }
  }
  decoder.pending.clear();
  decoder.overlong = false;
  decoder.character = Utf8Decoder{};
  decoder.inCharacter = decoder.skipCharacter = false;
}

}  // namespace doorkit

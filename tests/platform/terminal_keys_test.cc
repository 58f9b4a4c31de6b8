// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/platform/terminal_keys.h"

using namespace doorkit;

namespace {

// The keys as the PC keyboard's bytes ("\0" and the scan code for an extended
// key); a character the PC set lacks shows as "{U+XXXX}".
std::string PcBytes(const std::vector<TypedKey>& keys) {
  std::string out;
  for (const TypedKey& k : keys) {
    // The flag is tested before pc, so an extended key gives two bytes whatever its pc and text
    // hold: F1, scan code 59, becomes 0 and 59.
    if (k.extended) {
      out += '\0';
      out += static_cast<char>(k.scan);
    } else if (k.pc >= 0) {
      // A pc of 0 is a character too: a NUL comes out as a single zero byte.
      out += static_cast<char>(k.pc);
    } else {
      // Sixteen bytes hold even a full 32-bit value: eight hex digits, the four other characters
      // and the ending NUL make 13. Shorter values are padded to four digits, so 0x142 reads
      // {U+0142}.
      char name[16];
      std::snprintf(name, sizeof name, "{U+%04X}", static_cast<unsigned>(k.text));
      out += name;
    }
  }
  return out;
}

// What the sysop's terminal sent, the pause after it included.
std::string Decode(const std::vector<std::string>& reads) {
  // One decoder serves all reads of a case because it keeps what a read left unfinished: ESC [,
  // then 2, then 1~ must come out as one F10, scan code 68.
  TerminalKeyDecoder decoder;
  std::vector<TypedKey> keys;
  for (const std::string& bytes : reads) DecodeTerminalKeys(decoder, bytes, keys);
  // The pause settles what is still pending: a lone ESC becomes the Esc key and ESC [ becomes
  // Alt+[, while a begun ESC [1;5 gives nothing.
  EndTerminalKeys(decoder, keys);
  return PcBytes(keys);
}

// The zero is made by count because the literal "\0" alone would convert to an empty string. Scan
// codes above 127, such as 133 for F11, go through the same cast as in PcBytes, so the two sides
// match even where char is signed.
std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

TEST(TerminalKeys, TerminalBytesAsPcKeys) {
  struct Case {
    const char* name;
    // Each element is one read. A literal is split after the ESC where a hex digit follows, as
    // before the B of Alt+B, because the \x escape would otherwise take that digit in.
    std::vector<std::string> reads;
    std::string pc;
  } cases[] = {
      {"printable and controls", {"aZ1 \t"}, "aZ1 \t"},
      {"Enter and Backspace", {"\r\n\x7f\b"}, "\r\r\b\b"},
      {"Esc alone", {"\x1b"}, "\x1b"},
      {"ESC, and a key in the next read before the pause", {"\x1b", "x"}, Ext(45)},
      {"Alt+B and Alt+b", {"\x1b" "B\x1b" "b"}, Ext(48) + Ext(48)},
      {"Alt+digits, - and =", {"\x1b" "1\x1b" "0\x1b-\x1b="}, Ext(120) + Ext(129) + Ext(130) + Ext(131)},
      {"Alt+shifted symbol is on its key", {"\x1b!\x1b?"}, Ext(120) + Ext(53)},
      {"Alt+Enter, Alt+Backspace, Alt+Tab", {"\x1b\r\x1b\x7f\x1b\t"}, Ext(28) + Ext(14) + Ext(165)},
      {"Alt+Esc", {"\x1b\x1b"}, Ext(1)},
      {"Alt+[ alone", {"\x1b["}, Ext(26)},
      {"Alt+O alone", {"\x1bO"}, Ext(24)},
      {"Ctrl-Space is a whole pair", {std::string("\0D", 2)}, Ext(3) + "D"},
      {"arrows, both forms", {"\x1b[A\x1bOB\x1b[C\x1b[D"}, Ext(72) + Ext(80) + Ext(77) + Ext(75)},
      {"Home and End, all forms", {"\x1b[H\x1b[F\x1bOH\x1b[1~\x1b[4~\x1b[7~\x1b[8~"},
       Ext(71) + Ext(79) + Ext(71) + Ext(71) + Ext(79) + Ext(71) + Ext(79)},
      {"Insert, Delete, Page Up, Page Down", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, Ext(82) + Ext(83) + Ext(73) + Ext(81)},
      {"F1-F4 as SS3", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, Ext(59) + Ext(60) + Ext(61) + Ext(62)},
      {"F1, F5, F10, F11, F12 as CSI ~", {"\x1b[11~\x1b[15~\x1b[21~\x1b[23~\x1b[24~"},
       Ext(59) + Ext(63) + Ext(68) + Ext(133) + Ext(134)},
      {"Linux console F1 and F5", {"\x1b[[A\x1b[[E"}, Ext(59) + Ext(63)},
      {"Shift, Ctrl and Alt with F1", {"\x1b[1;2P\x1b[1;5P\x1b[1;3P"}, Ext(84) + Ext(94) + Ext(104)},
      {"Ctrl and Alt with arrows", {"\x1b[1;5A\x1b[1;5D\x1b[1;3B"}, Ext(141) + Ext(115) + Ext(160)},
      {"Ctrl+F10, Alt+Delete", {"\x1b[21;5~\x1b[3;3~"}, Ext(103) + Ext(163)},
      {"Esc before a sequence is Alt", {"\x1b\x1b[A"}, Ext(152)},
      {"rxvt Ctrl form", {"\x1b[5^"}, Ext(132)},
      {"Shift+Tab", {"\x1b[Z"}, Ext(15)},
      {"keypad in application mode", {"\x1bOp\x1bOy\x1bOM\x1bOk"}, "09\r+"},
      {"a sequence split over reads", {"\x1b[", "2", "1~"}, Ext(68)},
      {"unknown sequences are dropped whole",
       {"a\x1b[99~b\x1b[?1;2c\x1b[200~c\x1b[>0;1;2Rd\x1b[1:2A"}, "abcd"},
      {"a sequence broken by a control code", {"\x1b[1\rx"}, "\rx"},
      {"an overlong sequence is dropped up to its end",
       {"\x1b[" + std::string(400, '1') + "~z"}, "z"},
      {"an unfinished sequence at the pause", {"\x1b[1;5"}, ""},
      {"UTF-8 in the PC set", {"\xC3\xA9\xE2\x94\x80"}, "\x82\xC4"},
      {"UTF-8 split over reads", {"\xC3", "\xA9"}, "\x82"},
      {"UTF-8 the PC set lacks", {"\xC5\x82"}, "{U+0142}"},
      {"a PC glyph of a control code is no control", {"\xE2\x98\xBA"}, "{U+263A}"},
      {"invalid UTF-8 is dropped", {"\xC0\xAF\xFFx\x80\xED\xA0\x80y"}, "xy"},
      {"a broken UTF-8 character", {"\xC3z"}, "z"},
      {"Alt with a character beyond ASCII", {"\x1b\xC3\xA9q"}, "q"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.reads), c.pc) << c.name;
}

// What the caller's terminal sent, the pause after it included.
std::string DecodeCaller(const std::vector<std::string>& reads) {
  // ESC follows other rules on this side: ESC x is the Esc key and then an x, where Decode expects
  // the one key Alt+X, scan code 45.
  CallerKeyDecoder decoder;
  std::vector<TypedKey> keys;
  for (const std::string& bytes : reads) DecodeCallerKeys(decoder, bytes, keys);
  // A lone ESC becomes the Esc key here as well, but ESC O gives nothing, where the sysop's side
  // makes it Alt+O.
  EndCallerKeys(decoder, keys);
  return PcBytes(keys);
}

// The keys a caller's terminal sends are the sysop's terminal's: one table
// for both sides. Everything else the line gives stays a byte of its own.
TEST(TerminalKeys, CallersBytesAsKeys) {
  struct Case {
    const char* name;
    // The length 12 in the first row takes in the literal's own ending NUL after the eleven bytes
    // written out, so that row sends two NULs before the bytes 0x80 and 0xFF.
    std::vector<std::string> reads;
    std::string pc;
  } cases[] = {
      {"bytes as they come, controls, NUL and the PC's own",
       {std::string("aZ1 \t\r\n\x7f\b\x01\0", 12) + "\x80\xff"},
       std::string("aZ1 \t\r\n\x7f\b\x01\0", 12) + "\x80\xff"},
      {"Esc alone", {"\x1b"}, "\x1b"},
      {"Esc before a byte that begins no sequence is Esc and that byte",
       {"\x1bx\x1b\r\x1b\x1b"}, "\x1bx\x1b\r\x1b\x1b"},
      {"arrows, both forms", {"\x1b[A\x1bOB\x1b[C\x1b[D"}, Ext(72) + Ext(80) + Ext(77) + Ext(75)},
      {"Home, End, Insert, Delete, Page Up, Page Down",
       {"\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[2~\x1b[3~\x1b[5~\x1b[6~"},
       Ext(71) + Ext(79) + Ext(71) + Ext(79) + Ext(82) + Ext(83) + Ext(73) + Ext(81)},
      {"F1-F4 as SS3, F1 as CSI, F7, F10", {"\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[11~\x1b[18~\x1b[21~"},
       Ext(59) + Ext(60) + Ext(61) + Ext(62) + Ext(59) + Ext(65) + Ext(68)},
      {"Shift and Ctrl forms", {"\x1b[1;2P\x1b[1;5A\x1b[Z"}, Ext(84) + Ext(141) + Ext(15)},
      {"keypad in application mode", {"\x1bOp\x1bOM"}, "0\r"},
      {"a key split over reads", {"\x1b", "[", "2", "1~"}, Ext(68)},
      {"a position report, whole or in pieces, is no key", {"\x1b[24;80R", "\x1b[2", "4;1", "R", "y"}, "y"},
      {"device attributes are no key", {"\x1b[?1;0c\x1b[>0;95;0c\x1b[0n", "k"}, "k"},
      {"a sequence the PC has no key for is dropped whole", {"a\x1b[99~b\x1b[200~c\x1b[1:2A"}, "abc"},
      {"a control code inside a sequence ends it and is a key", {"\x1b[1\rx"}, "\rx"},
      {"so is a byte beyond ASCII, and ESC begins anew", {"\x1b[2\x82\x1b[1\x1b[B"}, "\x82" + Ext(80)},
      {"an overlong sequence is dropped up to its end", {"\x1b[" + std::string(400, '1') + "~z"}, "z"},
      {"a sequence unfinished at the pause is dropped", {"\x1b[2"}, ""},
      {"ESC O unfinished at the pause", {"\x1bO"}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeCaller(c.reads), c.pc) << c.name;
}

// Whatever the bytes, only what a PC keyboard can type comes out: no ESC
// but the Esc key's own, and every extended key has its scan code.
TEST(TerminalKeys, AnyBytesGiveOnlyPcKeys) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  // The decoder outlives the rounds, so a sequence cut off after a round's 16 bytes goes on in the
  // next.
  TerminalKeyDecoder decoder;
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    for (int i = 0; i < 16; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Bits 16 to 23 are taken because the lowest bits of such a generator repeat after a few
      // steps. A v below 96 picks one of ten bytes, the literal's ending NUL included: 90 % 10 is
      // 0 and gives ESC, while 200 stays 200.
      unsigned v = (seed >> 16) & 0xFF;
      // Mostly the bytes sequences are made of.
      bytes += static_cast<char>(v < 96 ? "\x1b[O;1~5A\x00"[v % 10] : v);
    }
    // The list is new in each round, so a key is judged by the round that gave it out.
    std::vector<TypedKey> keys;
    DecodeTerminalKeys(decoder, bytes, keys);
    // Rounds 0, 7, 14 and so on end in a pause; after the others a pending ESC must wait in the
    // decoder and not come out as a key.
    if (round % 7 == 0) EndTerminalKeys(decoder, keys);
    for (const TypedKey& k : keys) {
      if (k.extended) {
        EXPECT_GT(k.scan, 0);
      } else if (k.pc == 27) {
        // Only at a pause.
        EXPECT_EQ(round % 7, 0);
      }
    }
  }
}

}  // namespace

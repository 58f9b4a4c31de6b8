/*
 * Translates between a telnet connection and the plain bytes a door reads and writes. The caller's
 * bytes go one at a time through a state machine kept in TelnetState, which returns the data and
 * hands each verb and option to Negotiate; replies are only appended to a string, so sending them
 * is left to the calling code. TelnetOffers belongs first, because Negotiate judges a client's
 * answer by the flags it sets. The last two functions keep no state.
 */
#include "board_telnet.h"

namespace board {
namespace {

void Command(std::string& out, std::uint8_t verb, std::uint8_t option) {
  out += static_cast<char>(kIac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

// The caller's client says DO or DONT of one of the board's options, or WILL
// or WONT of one of its own. An answer to an offer is not answered again; a
// request the board cannot meet is refused once.
void Negotiate(TelnetState& t, std::uint8_t verb, std::uint8_t option, std::string& reply) {
  bool* board = option == kOptEcho ? &t.willEcho : option == kOptSga ? &t.willSga
                : option == kOptBinary ? &t.willBinary : nullptr;
  if (verb == kDo || verb == kDont) {
    const bool wanted = verb == kDo;
    if (board == nullptr) {
      if (wanted) Command(reply, kWont, option);
      return;
    }
    if (t.answersPending > 0 && *board) --t.answersPending;
    // Only a change of the flag is answered, which keeps two ends from replying forever. After the
    // offers, DO ECHO merely takes answersPending from 4 to 3; DONT ECHO also clears willEcho and
    // sends WONT, and a second DONT is met with silence.
    if (!wanted && *board) {
      *board = false;
      Command(reply, kWont, option);
    } else if (wanted && !*board) {
      *board = true;
      Command(reply, kWill, option);
    }
    return;
  }
  const bool offered = verb == kWill;
  if (option != kOptBinary) {
    if (offered) Command(reply, kDont, option);
    return;
  }
  if (t.answersPending > 0 && t.doBinary) --t.answersPending;
  if (!offered && t.doBinary) {
    t.doBinary = false;
    Command(reply, kDont, option);
  } else if (offered && !t.doBinary) {
    t.doBinary = true;
    Command(reply, kDo, option);
  }
}

}  // namespace

std::string TelnetOffers(TelnetState& t) {
  std::string out;
  Command(out, kWill, kOptEcho);
  Command(out, kWill, kOptSga);
  Command(out, kWill, kOptBinary);
  Command(out, kDo, kOptBinary);
  // Set before the client has agreed, so that its consent reads as no change.
  t.willEcho = t.willSga = t.willBinary = t.doBinary = true;
  t.answersPending = 4;
  return out;
}

std::string TelnetFromCaller(TelnetState& t, std::string_view bytes, std::string& reply) {
  std::string data;
  for (char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    switch (t.state) {
      case 0:
        if (b == kIac) {
          t.state = 1;
        } else if (t.afterCr && (b == '\n' || b == '\0')) {
          t.afterCr = false;
        } else {
          // A telnet command between CR and LF leaves this flag alone, so the LF is still dropped;
          // a LF without a CR before it stays data.
          t.afterCr = b == '\r';
          data += c;
        }
        break;
      case 1:
        if (b == kIac) {
          t.afterCr = false;
          data += c;
          t.state = 0;
        } else if (b >= kWill) {
          t.verb = b;
          t.state = 2;
        } else {
          t.state = b == kSb ? 3 : 0;  // NOP, AYT, GA and the like carry nothing for the door
        }
        break;
      case 2:
        Negotiate(t, t.verb, b, reply);
        t.state = 0;
        break;
      case 3:
        if (b == kIac) t.state = 4;
        break;
      default:
        // A doubled IAC returns to state 3, so a byte equal to SE ends the subnegotiation only
        // straight after an unpaired IAC.
        t.state = b == kSe ? 0 : 3;
        break;
    }
  }
  return data;
}

std::size_t LeadingTelnetCommands(std::string_view bytes) {
  std::size_t at = 0;
  while (at + 1 < bytes.size() && static_cast<std::uint8_t>(bytes[at]) == kIac) {
    const auto verb = static_cast<std::uint8_t>(bytes[at + 1]);
    if (verb == kIac) break;  // a data byte 0xFF
    if (verb >= kWill) {
      // A command cut short is not counted: FF FB 01 FF FD gives 3.
      if (at + 3 > bytes.size()) break;
      at += 3;
    } else if (verb == kSb) {
      std::size_t end = at + 2;  // to IAC SE; IAC IAC inside is a data byte
      while (end + 1 < bytes.size() &&
             !(static_cast<std::uint8_t>(bytes[end]) == kIac && static_cast<std::uint8_t>(bytes[end + 1]) == kSe))
        end += static_cast<std::uint8_t>(bytes[end]) == kIac ? 2 : 1;
      if (end + 1 >= bytes.size()) break;
      at = end + 2;
    } else {
      at += 2;
    }
  }
  return at;
}

std::string TelnetToCaller(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    out += c;
    if (static_cast<std::uint8_t>(c) == kIac) out += c;
  }
  return out;
}

}  // namespace board

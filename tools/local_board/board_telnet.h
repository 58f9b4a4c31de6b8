// The board's side of telnet on a caller's connection: the options a board
// offers when the caller connects, the answers to what the caller's client
// asks, the caller's bytes with every telnet command taken out (and Enter as
// one CR), and the door's bytes with 0xFF doubled. Bytes may arrive split
// anywhere: a command or a CR cut in two is finished by the next read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace board {

inline constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                              kSe = 240;
inline constexpr std::uint8_t kOptBinary = 0, kOptEcho = 1, kOptSga = 3;

struct TelnetState {
  // The parser: 0 data, 1 after IAC, 2 after IAC and a verb, 3 in a
  // subnegotiation, 4 after IAC in a subnegotiation.
  int state = 0;
  std::uint8_t verb = 0;
  bool afterCr = false;  // the caller's CR came last: a LF or NUL behind it is dropped
  // What the board has said of its own options (WILL) and of the caller's
  // (DO), and which of its offers have had their answer.
  bool willEcho = false, willSga = false, willBinary = false, doBinary = false;
  int answersPending = 0;
};

// The offers a board makes on connecting: WILL ECHO, WILL SGA, WILL BINARY
// and DO BINARY (the door's PC characters are 8-bit).
std::string TelnetOffers(TelnetState& telnet);

// The caller's bytes: returns the data among them; the replies the board
// owes the client are appended to reply.
std::string TelnetFromCaller(TelnetState& telnet, std::string_view bytes, std::string& reply);

// The length of the telnet commands complete at the start of bytes: what the
// board may take off a connection it hands to a door without taking a key.
std::size_t LeadingTelnetCommands(std::string_view bytes);

// The door's bytes for the connection: 0xFF doubled.
std::string TelnetToCaller(std::string_view bytes);

}  // namespace board

// SPDX-License-Identifier: MIT
// Telnet on the caller's socket: the commands and subnegotiations taken out
// of what arrives, the options a door needs offered once, and 255 doubled in
// what is sent. The decoder is a state machine that keeps its place across
// reads, so a command split over two reads is still recognised.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace doorkit {

namespace telnet {
constexpr std::uint8_t kSe = 240, kSb = 250, kWill = 251, kWont = 252, kDo = 253, kDont = 254,
                       kIac = 255;
constexpr std::uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3;
}  // namespace telnet

// One side of an option (RFC 1143): off, on, or asked for and not yet
// answered.
enum class TelnetOptionState : std::uint8_t { No, Yes, WantYes, WantNo };

struct TelnetState {
  enum class Mode : std::uint8_t { Data, Cr, Iac, Option, Sub, SubIac } mode = Mode::Data;
  std::uint8_t verb = 0;                         // WILL/WONT/DO/DONT awaiting its option
  std::array<TelnetOptionState, 256> local{};    // options this side performs
  std::array<TelnetOptionState, 256> remote{};   // options the peer performs
  bool offered = false;
};

// Appends the door's opening offers (server echo, suppress go-ahead and binary
// both ways) to replies; a second call adds nothing.
void TelnetOffer(TelnetState& state, std::string& replies);

// Takes the received bytes through the decoder: the caller's data is appended
// to data (IAC IAC as one 255, CR NUL and CR LF as one CR), the answers to the
// peer's requests to replies (to be sent as they stand).
void TelnetDecode(TelnetState& state, const std::uint8_t* bytes, std::size_t count,
                  std::string& data, std::string& replies);

// Appends bytes to out with every 255 doubled.
void TelnetEscape(std::string_view bytes, std::string& out);

}  // namespace doorkit

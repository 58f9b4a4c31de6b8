// SPDX-License-Identifier: MIT
// The telnet decoder on arbitrary bytes from the peer. What it takes out of
// the stream must not depend on how the stream was split into reads; every
// reply is a whole command and no longer than what it answers; and data
// escaped for sending decodes to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "doorkit/serial/telnet.h"

using namespace doorkit;

namespace {

void CheckReplies(const std::string& replies) {
  // Answers and offers are three-byte option commands.
  if (replies.size() % 3 != 0) std::abort();
  for (std::size_t i = 0; i < replies.size(); i += 3) {
    auto iac = static_cast<std::uint8_t>(replies[i]);
    auto verb = static_cast<std::uint8_t>(replies[i + 1]);
    if (iac != telnet::kIac || verb < telnet::kWill || verb > telnet::kDont) std::abort();
  }
}

void Decode(TelnetState& s, std::string_view bytes, std::string& data, std::string& replies) {
  TelnetDecode(s, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), data, replies);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 16;
  std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);

  // Whole, and in pieces.
  TelnetState whole, split;
  std::string offers1, offers2;
  TelnetOffer(whole, offers1);
  TelnetOffer(split, offers2);
  CheckReplies(offers1);
  std::string again;
  TelnetOffer(whole, again);
  if (!again.empty()) std::abort();  // offered once
  std::string d1, r1, d2, r2;
  Decode(whole, in, d1, r1);
  for (std::size_t i = 0; i < in.size(); i += piece) Decode(split, in.substr(i, piece), d2, r2);
  if (d1 != d2 || r1 != r2) std::abort();
  CheckReplies(r1);
  if (d1.size() > in.size()) std::abort();

  // An answer is never longer than what it answers: a peer cannot make the
  // door send more than it was sent.
  if (r1.size() > in.size()) std::abort();

  // Sending and receiving: text without CR comes through as it was sent.
  std::string text;
  for (char c : in)
    if (c != '\r') text += c;
  std::string wire;
  TelnetEscape(text, wire);
  TelnetState fresh;
  std::string back, replies;
  Decode(fresh, wire, back, replies);
  if (back != text || !replies.empty()) std::abort();
  return 0;
}

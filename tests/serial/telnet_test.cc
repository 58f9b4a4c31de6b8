// SPDX-License-Identifier: MIT
#include "doorkit/serial/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace doorkit;

namespace {

// Checks the Telnet decoder, the opening offers and the escaping on plain strings, with no
// descriptor involved. A TelnetState carries unfinished sequences and the standing of each option
// from one call to the next, so a test passes the same state to successive calls to play one
// connection. The table's streams start from a fresh state, where a command from the peer is a
// request; the later tests call TelnetOffer first, which makes the same command an answer.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

struct Decoded {
  std::string data, replies;
};

// Both strings start empty on each call, so the result shows what this piece of input alone
// produced, while state carries on.
Decoded Feed(TelnetState& state, const std::string& in) {
  Decoded d;
  TelnetDecode(state, reinterpret_cast<const std::uint8_t*>(in.data()), in.size(), d.data,
               d.replies);
  return d;
}

struct Case {
  const char* what;
  std::string in;
  std::string data;
  std::string replies;
};

// IAC=255 SB=250 SE=240 WILL=251 WONT=252 DO=253 DONT=254
const std::vector<Case>& Cases() {
  // Each entry assumes that no offer was made and every option is off: DO 1 is therefore a new
  // request and earns WILL 1, while DONT 1 changes nothing and earns no reply.
  static const std::vector<Case> cases = {
      {"plain text passes", "Hello", "Hello", ""},
      {"IAC IAC is one 255", B({'a', 255, 255, 'b'}), B({'a', 255, 'b'}), ""},
      {"CR NUL is one CR", B({'x', 13, 0, 'y'}), B({'x', 13, 'y'}), ""},
      {"CR LF is one CR", B({13, 10, 'z'}), B({13, 'z'}), ""},
      {"CR CR LF keeps both CRs", B({13, 13, 10}), B({13, 13}), ""},
      {"a lone LF stays", B({10}), B({10}), ""},
      {"NOP and GA vanish", B({'a', 255, 241, 255, 249, 'b'}), "ab", ""},
      {"subnegotiation vanishes", B({'a', 255, 250, 24, 0, 'V', 'T', 255, 240, 'b'}), "ab", ""},
      {"IAC IAC inside a subnegotiation does not end it",
       B({255, 250, 31, 255, 255, 1, 255, 240, 'q'}), "q", ""},
      {"unsupported DO is refused", B({255, 253, 24}), "", B({255, 252, 24})},
      {"unsupported WILL is refused", B({255, 251, 31}), "", B({255, 254, 31})},
      {"DO ECHO is granted", B({255, 253, 1}), "", B({255, 251, 1})},
      {"WILL BINARY is accepted", B({255, 251, 0}), "", B({255, 253, 0})},
      {"WILL ECHO from the caller is refused", B({255, 251, 1}), "", B({255, 254, 1})},
      {"DONT for an option that is off is not answered", B({255, 254, 1}), "", ""},
      {"WONT for an option that is off is not answered", B({255, 252, 5}), "", ""},
      {"a repeated request is answered once", B({255, 253, 3, 255, 253, 3}), "",
       B({255, 251, 3})},
      {"negotiation between data", B({'k', 255, 253, 24, 'e', 'y'}), "key", B({255, 252, 24})},
  };
  return cases;
}

TEST(Telnet, DecodesEachStreamAtEverySplit) {
  for (const Case& c : Cases()) {
    // Both ends are included, so an empty piece must change nothing. For 'a' 255 255 'b', split 2
    // ends the first piece on a lone 255 that only the second piece can explain.
    for (std::size_t split = 0; split <= c.in.size(); ++split) {
      // A state kept from the previous split would remember granted options and leave the repeated
      // request unanswered.
      TelnetState state;
      Decoded a = Feed(state, c.in.substr(0, split));
      Decoded b = Feed(state, c.in.substr(split));
      // Only the joined output is fixed; which half yields a byte may depend on the split.
      EXPECT_EQ(a.data + b.data, c.data) << c.what << " split at " << split;
      EXPECT_EQ(a.replies + b.replies, c.replies) << c.what << " split at " << split;
    }
    // Byte by byte as well.
    TelnetState state;
    // A command such as 255 253 24 now spans three calls, which a single split cannot show.
    Decoded all;
    for (char ch : c.in) {
      Decoded d = Feed(state, std::string(1, ch));
      all.data += d.data;
      all.replies += d.replies;
    }
    EXPECT_EQ(all.data, c.data) << c.what << " byte by byte";
    EXPECT_EQ(all.replies, c.replies) << c.what << " byte by byte";
  }
}

TEST(Telnet, OffersOnceAndDoesNotAnswerTheAnswers) {
  TelnetState state;
  std::string out;
  TelnetOffer(state, out);
  EXPECT_EQ(out, B({255, 251, 1, 255, 251, 3, 255, 251, 0, 255, 253, 0, 255, 253, 3}));
  std::string again;
  TelnetOffer(state, again);
  EXPECT_EQ(again, "");

  // A client agreeing to everything: nothing goes back.
  Decoded d = Feed(state, B({255, 253, 1, 255, 253, 3, 255, 253, 0, 255, 251, 0, 255, 251, 3}));
  EXPECT_EQ(d.replies, "");
  // DO and DONT from the client settle local, WILL and WONT settle remote.
  EXPECT_EQ(state.local[telnet::kEcho], TelnetOptionState::Yes);
  EXPECT_EQ(state.remote[telnet::kBinary], TelnetOptionState::Yes);

  // Later the client turns echo off and on again: each change answered once.
  d = Feed(state, B({255, 254, 1, 255, 253, 1}));
  // DONT 1 is answered with WONT 1 (252), then DO 1 with WILL 1 (251).
  EXPECT_EQ(d.replies, B({255, 252, 1, 255, 251, 1}));
}

TEST(Telnet, RefusalsOfOurOffersAreNotAnswered) {
  TelnetState state;
  std::string out;
  TelnetOffer(state, out);
  // DONT 1 refuses an offer to act, WONT 0 and WONT 3 refuse requests to the client.
  Decoded d = Feed(state, B({255, 254, 1, 255, 252, 0, 255, 252, 3}));
  EXPECT_EQ(d.replies, "");
  EXPECT_EQ(state.local[telnet::kEcho], TelnetOptionState::No);
  EXPECT_EQ(state.remote[telnet::kBinary], TelnetOptionState::No);
}

TEST(Telnet, EscapeDoublesOnly255) {
  std::string out;
  TelnetEscape(B({'a', 255, 0, 13, 255}), out);
  // Five bytes become seven; the 13 gets no NUL after it.
  EXPECT_EQ(out, B({'a', 255, 255, 0, 13, 255, 255}));
}

}  // namespace

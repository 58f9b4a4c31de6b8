// SPDX-License-Identifier: MIT
#include "doorkit/serial/telnet.h"

namespace doorkit {

namespace {

using Opt = TelnetOptionState;

bool WeDo(std::uint8_t option) {
  return option == telnet::kEcho || option == telnet::kSuppressGoAhead ||
         option == telnet::kBinary;
}
bool PeerMay(std::uint8_t option) {
  return option == telnet::kSuppressGoAhead || option == telnet::kBinary;
}

void Put(std::string& out, std::uint8_t verb, std::uint8_t option) {
  out.push_back(static_cast<char>(telnet::kIac));
  out.push_back(static_cast<char>(verb));
  out.push_back(static_cast<char>(option));
}

// A request or an answer about an option. Each state change that follows a
// request is answered once; an answer to our own request is never answered,
// so two sides cannot talk each other into a loop.
void Negotiate(TelnetState& s, std::uint8_t verb, std::uint8_t option, std::string& replies) {
  switch (verb) {
    case telnet::kDo: {  // the peer asks us to perform the option
      Opt& st = s.local[option];
      if (st == Opt::No) {
        if (WeDo(option)) {
          st = Opt::Yes;
          Put(replies, telnet::kWill, option);
        } else {
          Put(replies, telnet::kWont, option);
        }
      } else if (st == Opt::WantYes) {
        st = Opt::Yes;
      } else if (st == Opt::WantNo) {
        st = Opt::No;
      }
      break;
    }
    case telnet::kDont: {
      Opt& st = s.local[option];
      if (st == Opt::Yes) {
        st = Opt::No;
        Put(replies, telnet::kWont, option);
      } else if (st != Opt::No) {
        st = Opt::No;
      }
      break;
    }
    case telnet::kWill: {  // the peer offers to perform the option
      Opt& st = s.remote[option];
      if (st == Opt::No) {
        if (PeerMay(option)) {
          st = Opt::Yes;
          Put(replies, telnet::kDo, option);
        } else {
          Put(replies, telnet::kDont, option);
        }
      } else if (st == Opt::WantYes) {
        st = Opt::Yes;
      } else if (st == Opt::WantNo) {
        st = Opt::No;
      }
      break;
    }
    case telnet::kWont: {
      Opt& st = s.remote[option];
      if (st == Opt::Yes) {
        st = Opt::No;
        Put(replies, telnet::kDont, option);
      } else if (st != Opt::No) {
        st = Opt::No;
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

void TelnetOffer(TelnetState& s, std::string& replies) {
  if (s.offered) return;
  s.offered = true;
  for (std::uint8_t option : {telnet::kEcho, telnet::kSuppressGoAhead, telnet::kBinary}) {
    if (s.local[option] == Opt::No) {
      s.local[option] = Opt::WantYes;
      Put(replies, telnet::kWill, option);
    }
  }
  for (std::uint8_t option : {telnet::kBinary, telnet::kSuppressGoAhead}) {
    if (s.remote[option] == Opt::No) {
      s.remote[option] = Opt::WantYes;
      Put(replies, telnet::kDo, option);
    }
  }
}

void TelnetDecode(TelnetState& s, const std::uint8_t* bytes, std::size_t count,
                  std::string& data, std::string& replies) {
  using Mode = TelnetState::Mode;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = bytes[i];
    switch (s.mode) {
      case Mode::Cr:
        s.mode = Mode::Data;
        if (b == 0 || b == '\n') break;  // the CR already went out
        [[fallthrough]];
      case Mode::Data:
        if (b == telnet::kIac) {
          s.mode = Mode::Iac;
        } else {
          data.push_back(static_cast<char>(b));
          if (b == '\r') s.mode = Mode::Cr;
        }
        break;
      case Mode::Iac:
        if (b == telnet::kIac) {
          data.push_back(static_cast<char>(b));
          s.mode = Mode::Data;
        } else if (b >= telnet::kWill) {
          s.verb = b;
          s.mode = Mode::Option;
        } else if (b == telnet::kSb) {
          s.mode = Mode::Sub;
        } else {
          s.mode = Mode::Data;  // NOP, GA, AYT, a stray SE ...: nothing for the door
        }
        break;
      case Mode::Option:
        Negotiate(s, s.verb, b, replies);
        s.mode = Mode::Data;
        break;
      case Mode::Sub:
        if (b == telnet::kIac) s.mode = Mode::SubIac;
        break;
      case Mode::SubIac:
        // IAC SE ends it; IAC IAC is a 255 inside it. Anything else is a
        // broken subnegotiation: it ends too, and the byte is read as a
        // command would be.
        if (b == telnet::kSe) {
          s.mode = Mode::Data;
        } else if (b == telnet::kIac) {
          s.mode = Mode::Sub;
        } else {
          s.mode = Mode::Iac;
          --i;
        }
        break;
    }
  }
}

void TelnetEscape(std::string_view bytes, std::string& out) {
  for (char c : bytes) {
    out.push_back(c);
    if (static_cast<std::uint8_t>(c) == telnet::kIac) out.push_back(c);
  }
}

}  // namespace doorkit

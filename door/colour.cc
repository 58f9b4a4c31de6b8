// SPDX-License-Identifier: MIT
// Colour and cursor changes: the shortest ANSI sequence that takes the
// caller's screen from the colours it shows (RemoteFore, RemoteBack) to the
// ones wanted, and the same change on the local screen.
#include "doorkit/door/colour.h"

#include <string>

#include "doorkit/door/caller_line.h"
#include "doorkit/door/session.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/screen.h"
#include "doorkit/platform/text.h"

namespace doorkit {

namespace {

int ForegroundCode(int colour) { return 30 + kPcAnsiColour[colour & 7]; }
int BackgroundCode(int colour) { return 40 + kPcAnsiColour[colour & 7]; }

// The attribute prefix by class of the new foreground (rows) and of the
// current one (columns): normal, bright, blinking, bright and blinking. An
// attribute already on is not sent again; taking one away needs the reset.
constexpr const char* kPrefix[4][4] = {
    {"", "0;", "0;", "0;"},
    {"1;", "", "0;1;", "0;1;"},
    {"5;", "0;5;", "", "0;5;"},
    {"1;5;", "5;", "1;", ""},
};

struct Prefix {
  std::string_view text;
  bool reset;
};

Prefix AttributePrefix(int next, int current) {
  std::string_view text = kPrefix[(next / 8) & 3][(current / 8) & 3];
  return Prefix{text, text.starts_with("0;")};
}

void SendSequence(std::string_view body) {
  std::string sequence = "\x1b[";
  sequence += body;
  sequence += 'm';
  SendRemote(sequence);
}

constexpr std::string_view kReset = "\x1b[0m";

}  // namespace

void SetLocalFore(int colour) {
  if (Door.LocalColour) ConsoleSetForeground(colour);
  Door.LocalFore = static_cast<std::uint16_t>(colour);
}

void SetLocalBack(int colour) {
  if (Door.LocalColour) ConsoleSetBackground(colour);
  Door.LocalBack = static_cast<std::uint16_t>(colour);
}

void DoorSetForeground(int colour) {
  if (colour < 0 || colour > 31 || colour == Door.RemoteFore) return;
  if (!Door.LocalScreenOff) SetLocalFore(colour);
  if (!Door.LocalMode) {
    if (colour == 7 && Door.RemoteBack == 0) {
      SendRemote(kReset);
    } else {
      Prefix prefix = AttributePrefix(colour, Door.RemoteFore);
      std::string body(prefix.text);
      body += NumberText(ForegroundCode(colour));
      // The reset has cleared the background as well.
      if (prefix.reset && Door.RemoteBack != 0) body += ";" + NumberText(BackgroundCode(Door.RemoteBack));
      SendSequence(body);
    }
  }
  Door.RemoteFore = static_cast<std::uint8_t>(colour);
}

void DoorSetBackground(int colour) {
  if (colour < 0 || colour > 7 || colour == Door.RemoteBack) return;
  if (!Door.LocalScreenOff) SetLocalBack(colour);
  Door.RemoteBack = static_cast<std::uint8_t>(colour);
  if (Door.LocalMode) return;
  if (Door.RemoteFore == 7 && colour == 0) {
    SendRemote(kReset);
  } else {
    SendSequence(NumberText(BackgroundCode(colour)));
  }
}

void DoorSetColour(int fore, int back) {
  if (fore < 0 || fore > 31 || back < 0 || back > 7) return;
  bool sameFore = fore == Door.RemoteFore;
  bool sameBack = back == Door.RemoteBack;
  if (sameFore && sameBack) return;
  if (sameFore) {
    DoorSetBackground(back);
    return;
  }
  if (sameBack) {
    DoorSetForeground(fore);
    return;
  }
  if (!Door.LocalScreenOff) {
    SetLocalFore(fore);
    SetLocalBack(back);
  }
  if (!Door.LocalMode) {
    if (fore == 7 && back == 0) {
      SendRemote(kReset);
    } else {
      Prefix prefix = AttributePrefix(fore, Door.RemoteFore);
      std::string body(prefix.text);
      body += NumberText(ForegroundCode(fore));
      // Without a reset the background is always sent, also when it is 0.
      if (!(prefix.reset && back == 0)) body += ";" + NumberText(BackgroundCode(back));
      SendSequence(body);
    }
  }
  Door.RemoteFore = static_cast<std::uint8_t>(fore);
  Door.RemoteBack = static_cast<std::uint8_t>(back);
}

void DoorGotoXY(int column, int row) {
  ConsoleGotoXY(column, row);
  Door.LineCounter = static_cast<std::int16_t>(row);
  if (!Door.LocalMode) SendRemote("\x1b[" + NumberText(row) + ";" + NumberText(column) + "f");
}

}  // namespace doorkit

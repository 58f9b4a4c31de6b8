// SPDX-License-Identifier: MIT
// The caller's line and the sysop's screen as door output reaches them.
#include "doorkit/door/caller_line.h"

#include "doorkit/door/local_ansi.h"
#include "doorkit/door/session.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/serial/transport.h"

namespace doorkit {

void SendRemote(std::string_view text) {
  // The carrier is checked once, ahead of the whole text.
  if (!SerialCarrier()) CarrierLost();
  SerialSendBytes(text);
}

void SkipLocalText(std::string_view text) {
  // Each byte counts as one column and the row stays: 5 bytes at column 10 ask for column 15.
  ConsoleGotoXY(ConsoleWhereX() + static_cast<int>(text.size()), ConsoleWhereY());
}

void ShowLocal(std::string_view text) {
  // Screen-off takes precedence over LocalAnsi.
  if (Door.LocalScreenOff) {
    SkipLocalText(text);
  } else if (Door.LocalAnsi) {
    LocalWriteAnsi(text);
  } else {
    ConsoleWrite(text);
  }
}

void CarrierLost() {
  ConsoleWriteLine();
  ConsoleWriteLine("Carrier Dropped, returning to BBS.");
  // Set before StopProgram, so whatever runs during the stop already sees it.
  Door.CarrierDropped = 1;
  StopProgram(0);
}

}  // namespace doorkit

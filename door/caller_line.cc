// The caller's line and the sysop's screen as door output reaches them.
#include "door/caller_line.h"

#include "door/local_ansi.h"
#include "door/session.h"
#include "platform/console.h"
#include "platform/program_stop.h"
#include "serial/transport.h"

void SendRemote(std::string_view text) {
  // CarrierLost does not return, so nothing is sent once the carrier is gone.
  if (!SerialCarrier()) CarrierLost();
  SerialSendBytes(text);
}

void SkipLocalText(std::string_view text) {
  // Each byte counts as one column, control bytes too: five bytes at column 10 ask for column 15.
  ConsoleGotoXY(ConsoleWhereX() + static_cast<int>(text.size()), ConsoleWhereY());
}

void ShowLocal(std::string_view text) {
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
  // Must be set before StopProgram, which does not return.
  Door.CarrierDropped = 1;
  StopProgram(0);
}

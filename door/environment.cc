// Environment detection: which multitasker the door runs under, DESQview
// awareness, the caller's RIP answer and the start-up report.
//
// On Linux no DOS multitasker answers: the detection leaves Multitasker at 0,
// so the key wait's time slice is the blocking wait of the door input, and the
// DESQview calls do nothing. The report texts stay as they are, so a sysop who
// knows them from other boards reads the same line.
#include "door/environment.h"

#include "door/colour.h"
#include "door/input.h"
#include "door/output.h"
#include "door/session.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/counted_string.h"
#include "serial/transport.h"

namespace {

bool gDesqviewAware = false;

// The caller is asked for RIP and then given this long to answer: a wait
// before the first look, then passes of a short wait each.
constexpr int kRipFirstWaitMs = 222;
constexpr int kRipPassWaitMs = 2;
constexpr int kRipLastPass = 666;        // the loop ends after pass 667
constexpr int kRipAnswerLength = 13;     // the 14th character ends the wait
constexpr int kRipSliceEvery = 50;

const char* MultitaskerText(std::uint8_t kind) {
  switch (kind) {
    case 1: return "DESQview Detected";
    case 2: return "Windows 3.xx Detected";
    case 3: return "OS/2 Detected";
    case 4: return "Win/NT Detected";
    case 5: return "Dos 5.0 with Network Detected";
    case 6: return "Dos 5.0+ Detected";
    default: return "No Multiplexer Detected";
  }
}

}  // namespace

void DetectMultitasker() {
  // No DOS version, DESQview, Windows or OS/2 service to ask here.
  Door.Multitasker = 0;
}

std::uint16_t DesqviewAwareOn() {
  // DESQview never answers on this platform: the flag stays off.
  gDesqviewAware = false;
  return 0;
}

void DesqviewPause() {
  // The pause call goes to DESQview only once it has answered; it never
  // does here, so there is nothing to call.
  (void)gDesqviewAware;
}

bool DetectRip() {
  if (Door.LocalMode) return false;

  SendRemote("\x1b[0;30m\r\n");
  ConsoleWriteLine();
  ConsoleWriteLine("Checking for RIP");
  SendRemote("\x1b[!");
  Delay(kRipFirstWaitMs);

  String255 answer;
  int passes = 0;
  int received = 0;
  do {
    Door.KeyFromRemote = 0;
    ++passes;
    if (!SerialCarrier()) CarrierLost();
    std::uint8_t key = 0;
    bool gotCharacter = false;
    if (ReadRemoteKey(key)) {
      Door.KeyFromRemote = 1;
      if (key != 0) {
        answer.Append(static_cast<char>(key));
        ++received;
        gotCharacter = true;
      }
    }
    if (!gotCharacter && passes % kRipSliceEvery == 0) GiveTimeSlice();
    Delay(kRipPassWaitMs);
  } while (passes <= kRipLastPass && received <= kRipAnswerLength);

  bool rip = answer.view().substr(0, 3) == "RIP";
  if (rip) {
    ConsoleWriteLine("Rip Detected");
    std::uint8_t discarded = 0;
    if (ReadRemoteKey(discarded)) Door.KeyFromRemote = 1;
  }
  DoorWriteLine("");
  return rip;
}

void ReportEnvironment(std::string_view driverText) {
  DoorSetColour(2, 0);
  ConsoleWriteLine(MultitaskerText(Door.Multitasker));
  if (Door.UseFossil || Door.UseDigi) {
    DoorSetForeground(10);
    ConsoleWriteLine(driverText);
  }
  DoorSetColour(7, 0);
  GiveTimeSlice();
}

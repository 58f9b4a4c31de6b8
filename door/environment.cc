// SPDX-License-Identifier: MIT
// Environment detection: which multitasker the door runs under, DESQview
// awareness, the caller's RIP answer and the start-up report.
//
// On Linux no DOS multitasker answers: the detection leaves Multitasker at 0,
// so the key wait's time slice is the blocking wait of the door input, and the
// DESQview calls do nothing. The report texts stay as they are, so a sysop who
// knows them from other boards reads the same line.
#include "doorkit/door/environment.h"

#include "doorkit/door/caller_line.h"
#include "doorkit/door/colour.h"
#include "doorkit/door/input.h"
#include "doorkit/door/output.h"
#include "doorkit/door/session.h"
#include "doorkit/platform/clock.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/counted_string.h"
#include "doorkit/serial/transport.h"

namespace doorkit {

namespace {

bool gDesqviewAware = false;

// The caller is asked for RIP and then given this long to answer: a wait
// before the first look, then passes of a short wait each.
constexpr int kRipFirstWaitMs = 222;
constexpr int kRipPassWaitMs = 2;
constexpr int kRipLastPass = 666;        // the loop ends after pass 667
constexpr int kRipAnswerLength = 13;     // the 14th character ends the wait
constexpr int kRipSliceEvery = 50;
// Asked right behind the RIP query: a RIP terminal answers the query first,
// so a position answer that comes first tells of a terminal that is not RIP.
constexpr std::string_view kPositionRequest = "\x1b[6n";

// The first wait of the RIP query, cut short when the answer to the
// position request comes before any other byte: true then (bytes behind it
// are the caller's keys). Bytes of any other answer stay on the line for the
// passes, and the wait runs its time.
bool PositionAnsweredFirst(int waitMs) {
  const std::int64_t deadline = MonotonicMs() + waitMs;
  int fd = SerialPollFd();
  for (;;) {
    const std::int64_t left = deadline - MonotonicMs();
    if (left <= 0) return false;
    if (!WaitForInput(&fd, 1, static_cast<int>(left))) continue;
    const bool carrier = SerialCarrier();
    const bool bytes = carrier && SerialByteReady();
    if (SerialPositionReportedFirst()) return true;
    if (!carrier || bytes) {
      Delay(static_cast<int>(deadline - MonotonicMs()));
      return false;
    }
    // Part of an answer (held back until the rest comes), or bytes that
    // were no keys (telnet): wait on.
  }
}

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
  SendRemote(kPositionRequest);
  SerialExpectPositionReport();
  String255 answer;
  int passes = 0;
  int received = 0;
  // The passes end early only when the position answer came before any
  // byte of a RIP answer.
  auto positionFirst = [&received] { return received == 0 && SerialPositionReported(); };
  for (bool done = PositionAnsweredFirst(kRipFirstWaitMs); !done;) {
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
    done = passes > kRipLastPass || received > kRipAnswerLength || positionFirst();
  }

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

}  // namespace doorkit

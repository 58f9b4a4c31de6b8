// SPDX-License-Identifier: MIT
// Keys from the caller and the sysop, the wait for them, and carrier loss.
//
// The wait goes round by round: each round looks at the carrier, the line
// and the local keyboard; every 100th idle round gives a time slice, and the
// status line is looked at in the first round and then every 1001 rounds.
//
// A waiting door costs nothing: a round that finds nothing tells the rounds
// after it that there is nothing to look at until a time slice's wait says
// otherwise, and the time slice is the one wait of the platform
// (platform/clock.h): it sleeps until the first thing the door has to act
// on, whatever its source — bytes on the line, a key at the sysop's
// terminal, a signal, the next second of the status line, the inactivity
// notice or time-out, the end of an unfinished key sequence on either side,
// the line taking queued output again. The slices after the one that ends at
// a new second return at once until the status line has been drawn for it,
// so an idle door wakes once a second, the status line's clock shows every
// second, and a key is seen the moment it arrives.
#include "doorkit/door/input.h"

#include <algorithm>

#include "doorkit/door/caller_keys.h"
#include "doorkit/door/caller_line.h"
#include "doorkit/door/inactivity.h"
#include "doorkit/door/session.h"
#include "doorkit/platform/before_wait.h"
#include "doorkit/platform/clock.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/fault_codes.h"
#include "doorkit/platform/keyboard.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/signals.h"
#include "doorkit/serial/transport.h"

namespace doorkit {

namespace {

// A time slice asked for outside the key wait.
constexpr int kYieldMs = 1;
// Slices in a row whose line was ready for nothing: the line's descriptor
// stays readable without giving input. A line that gave bytes, keys or not
// (telnet commands, a flood of undecodable bytes), was not ready for nothing.
constexpr int kStuckSlices = 3;
constexpr std::uint8_t kSwallowed = 1;  // Ctrl-A
constexpr std::uint8_t kReplay = 14;    // Ctrl-N

StatusLineHook gStatusLineHook = nullptr;
SysopKeyHook gSysopKeyHook = nullptr;
RemoteExtendedKeyHook gRemoteExtendedKeyHook = nullptr;

// What the wait knows about its sources between two time slices.
struct WaitSense {
  // Something may be there: the rounds call the line and the keyboard.
  // False after a round that found nothing, or a slice that found nothing.
  bool maybeReady = true;
  // Input was taken since the last slice (a byte or a local key, a NUL or a
  // function key included).
  bool tookInput = false;
  // Slices in a row whose line was ready although no input came of it.
  int readyForNothing = 0;
  // The line's raw byte count at the last slice.
  std::uint64_t lineBytes = 0;
  // The second of the day the status line was last looked at in.
  int statusSecond = -1;
};
WaitSense gSense;

// An action of the wait's own is running (a sysop key, the status line, the
// inactivity notices): a write of it that finds the line stalled does not
// wait for the line, its bytes stay queued for the line and the drain.
bool gActing = false;
struct Acting {
  bool was = gActing;
  Acting() { gActing = true; }
  ~Acting() { gActing = was; }
  Acting(const Acting&) = delete;
  Acting& operator=(const Acting&) = delete;
};

// The last local key was a function key whose action ran.
bool gSysopActed = false;

int SecondOfDay(const TimeOfDay& t) { return (t.hour * 60 + t.minute) * 60 + t.second; }

void RunStatusLine() {
  Acting acting;
  gSense.statusSecond = SecondOfDay(GetTimeOfDay());
  if (gStatusLineHook) gStatusLineHook();
}

void RunSysopKey(int functionKey, std::uint8_t& key) {
  Acting acting;
  gSysopKeyHook(functionKey, key);
  gSysopActed = true;
}

// The key wait's time slice (every 100th idle round).
void WaitSlice() {
  const bool remote = !Door.LocalMode;
  const std::uint64_t lineBytes = remote ? SerialBytesReceived() : 0;
  if (gSense.tookInput || lineBytes != gSense.lineBytes) gSense.readyForNothing = 0;
  gSense.tookInput = false;
  gSense.lineBytes = lineBytes;
  // The last round took input: more may be buffered behind it.
  if (gSense.maybeReady || KeyboardHasQueuedKeys() || (remote && !Door.InjectedInput.empty())) {
    gSense.maybeReady = true;
    return;
  }
  // A new second: the rounds hurry on to the status line.
  if (Door.StatusLine && SecondOfDay(GetTimeOfDay()) != gSense.statusSecond) return;
  // The line's descriptor, unless it has been ready for nothing in the last
  // slices; the sysop's keyboard and the line's queued output are the
  // wait's sources of their own.
  const int lineFd = remote && gSense.readyForNothing < kStuckSlices ? SerialPollFd() : -1;
  WaitRequest request;
  request.fds = &lineFd;
  request.count = 1;
  request.secondMarginMs = kSecondMarginMs;
  request.deadlineMs = InactivityDeadlineMs();
  if (remote) request.deadlineMs = std::min({request.deadlineMs, CallerKeysDeadlineMs(), SerialInputDeadlineMs()});
  const WaitResult result = WaitForEvents(request);
  // The line offering bytes with no hang-up is the carrier check of the
  // round that reads them.
  if (remote && result.offering[0]) SerialPollFdOffered();
  gSense.readyForNothing = result.ready ? gSense.readyForNothing + 1 : 0;
  gSense.maybeReady = result.ready || KeyboardHasQueuedKeys();
  // An unfinished key or answer of the caller's has run out its time: the
  // next round ends it.
  if (remote && MonotonicMs() >= std::min(CallerKeysDeadlineMs(), SerialInputDeadlineMs())) gSense.maybeReady = true;
  // A modem's carrier is no readable descriptor: after a quiet slice it is
  // looked at here (which also hands queued output on to the line), and a
  // lost one is acted on by the next round.
  if (remote && !result.ready && !SerialCarrier()) gSense.maybeReady = true;
}

// A SIGTERM or SIGINT ends the visit in order; a hang-up signal is the
// caller's lost carrier on a line, and the sysop's own terminal gone in a
// local session.
void EndOnStopSignals() {
  if (TerminateRequested()) StopProgram(0);
  if (HangupReceived()) {
    if (!Door.LocalMode) CarrierLost();
    StopProgram(0);
  }
}

// While a write waits for a stalled line: the sysop stays in charge as in
// the key wait. Signals end the visit, F1 to F10 act (an F2's chat leaves
// its key 3 for the next read), and the status line runs each second with
// its time limit. An action of the wait's own that writes (an eject notice,
// say) does not wait for the line: its bytes stay queued.
bool ServeWhileLineStalls() {
  if (gActing || StopInProgress()) return false;
  EndOnStopSignals();
  for (std::uint8_t scan; (scan = TakeFunctionKey()) != 0;) {
    if (gSysopKeyHook == nullptr) continue;
    std::uint8_t key = 0;
    RunSysopKey(scan - kFirstFunctionScan + 1, key);
    if (key != 0 && Door.StuffedKey == 0) Door.StuffedKey = key;
  }
  if (Door.StatusLine && SecondOfDay(GetTimeOfDay()) != gSense.statusSecond) RunStatusLine();
  return true;
}

void InstallStallHook() {
  const bool any = gStatusLineHook != nullptr || gSysopKeyHook != nullptr;
  SetSerialStallHook(any ? ServeWhileLineStalls : nullptr);
}

}  // namespace

void SetStatusLineHook(StatusLineHook hook) {
  gStatusLineHook = hook;
  InstallStallHook();
}
void SetSysopKeyHook(SysopKeyHook hook) {
  gSysopKeyHook = hook;
  InstallStallHook();
}
void SetRemoteExtendedKeyHook(RemoteExtendedKeyHook hook) { gRemoteExtendedKeyHook = hook; }

// Every multitasker kind gets the same. Outside the key wait (the eject
// notice, the RIP query) a slice is short: a millisecond, over at once when
// input comes.
void GiveTimeSlice() {
  const int lineFd = Door.LocalMode ? -1 : SerialPollFd();
  WaitRequest request;
  request.fds = &lineFd;
  request.count = 1;
  request.deadlineMs = MonotonicMs() + kYieldMs;
  (void)WaitForEvents(request);
}

bool ReadRemoteKey(std::uint8_t& key, std::uint8_t& scan) {
  scan = 0;
  if (!Door.InjectedInput.empty()) {
    key = Door.InjectedInput.byte(0);
    Door.InjectedInput = Door.InjectedInput.view().substr(1);
    return true;
  }
  CallerKey pressed;
  if (!ReadCallerKey(pressed)) return false;
  key = pressed.extended ? 0 : pressed.code;
  if (pressed.extended) scan = pressed.code;
  return true;
}

bool ReadRemoteKey(std::uint8_t& key) {
  std::uint8_t scan = 0;
  return ReadRemoteKey(key, scan);
}

std::uint8_t ReadLocalKey() {
  gSysopActed = false;
  std::uint8_t key = ReadKey();
  if (key == 0 && KeyPressed()) {
    std::uint8_t scan = ReadKey();
    if (scan >= kFirstFunctionScan && scan <= kLastFunctionScan && gSysopKeyHook)
      RunSysopKey(scan - kFirstFunctionScan + 1, key);
    else
      key = 0;
    // The sysop's action may have read keys of its own (a chat).
    gSense = WaitSense{};
  }
  return key;
}

std::uint8_t WaitForKey() {
  Door.WaitCounter = 0;
  std::uint8_t key = 0;
  Door.KeyFromRemote = 0;
  gSense = WaitSense{};
  // On the line, input the door already holds is looked at at once;
  // anything else comes through the first time slice's wait, which also
  // hands the answer just written on, so an answer costs no read that can
  // only find nothing. A local session looks at its keyboard at once.
  if (!Door.LocalMode)
    gSense.maybeReady = SerialInputBuffered() || CallerKeysQueued() || !Door.InjectedInput.empty() ||
                        KeyboardHasQueuedKeys();
  InactivityRestart();
  do {
    const bool remote = !Door.LocalMode;
    EndOnStopSignals();
    if (gSense.maybeReady) {
      bool took = false;
      // A key press of either side: the caller's byte that is no NUL or
      // extended key, a sysop's key of any kind.
      bool pressed = false;
      gSysopActed = false;
      if (remote) {
        if (!SerialCarrier()) CarrierLost();
        std::uint8_t byte = 0, scan = 0;
        if (ReadRemoteKey(byte, scan)) {
          key = byte;
          Door.KeyFromRemote = 1;
          took = true;
          pressed = byte != 0 || scan != 0;
          // The caller's extended key is never a sysop key: the door's own
          // hook may take it as a key, else it answers nothing.
          if (scan != 0 && gRemoteExtendedKeyHook) gRemoteExtendedKeyHook(scan, key);
        } else {
          // The caller has nothing more: what the door wrote is a whole
          // answer and leaves now, before the look at the keyboard draws
          // the sysop's view.
          RunBeforeWaitHooks();
        }
      }
      if (KeyPressed()) {
        key = ReadLocalKey();
        took = true;
        pressed = true;
      } else if (!remote && KeyboardFd() < 0 && !HangupReceived()) {
        // A local session without a keyboard: no key can ever come (a
        // terminal that went away is a hang-up, acted on above).
        RaiseFault(FaultReadError, "waiting for a key in a local session, with no terminal to read it from");
      }
      gSense.maybeReady = took;
      if (took) gSense.tookInput = true;
      // The key that answers the inactivity notice keeps the visit and
      // answers nothing else; a function key has done what it does.
      if (pressed && InactivityKeyPress() && !gSysopActed) key = 0;
    }
    if (key == 0 && Door.WaitCounter % 100 == 99) {
      WaitSlice();
      Acting acting;
      InactivityCheck();
    }
    Door.WaitCounter = static_cast<std::int16_t>(Door.WaitCounter + 1);
    if (Door.StatusLine) {
      if (Door.WaitCounter == 1) {
        RunStatusLine();
      } else if (Door.WaitCounter > 1000) {
        Door.WaitCounter = 0;
      }
    }
  } while (key == 0);
  return key;
}

std::uint8_t DoorReadKey() {
  Door.LineCounter = 1;
  for (;;) {
    std::uint8_t key = 0;
    if (!Door.PendingKeys.empty()) {
      key = Door.PendingKeys.byte(0);
      Door.PendingKeys = Door.PendingKeys.view().substr(1);
    } else {
      while (key == 0) {
        if (Door.StuffedKey != 0) {
          key = Door.StuffedKey;
          Door.StuffedKey = 0;
        } else {
          key = WaitForKey();
          if (key == kReplay) {
            Door.PendingKeys = Door.ReplayText;
            key = kSwallowed;
          }
        }
      }
    }
    if (key != kSwallowed) return key;
  }
}

}  // namespace doorkit

// Keys from the caller and the sysop, the wait for them, and carrier loss.
//
// The wait goes round by round: each round looks at the carrier, the line
// and the local keyboard; every 100th idle round gives a time slice, and the
// status line is looked at in the first round and then every 1001 rounds.
//
// A waiting door costs nothing: a round that finds nothing tells the rounds
// after it that there is nothing to look at until a time slice's poll says
// otherwise, and the time slice blocks on the line, the keyboard and the
// signals together until one of them has something or the clock reaches its
// next whole second. The slices after that one return at once until the
// status line has been drawn for the new second, so an idle door wakes once
// a second, the status line's clock shows every second, and a key is seen
// the moment it arrives.
#include "door/input.h"

#include "door/caller_line.h"
#include "door/inactivity.h"
#include "door/session.h"
#include "platform/before_wait.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/program_stop.h"
#include "platform/signals.h"
#include "serial/transport.h"

namespace {

// A slice ends this long after the clock's next whole second, so that the
// status line finds the new second there (the time of day comes in
// hundredths).
constexpr int kSecondMarginMs = 15;
// While output waits in the transport for a slow line, or received bytes
// wait for the rest of a terminal's answer, a slice is this short so that
// the next rounds hand them on.
constexpr int kDrainSliceMs = 10;
// A time slice asked for outside the key wait.
constexpr int kYieldMs = 1;
// Slices in a row that were ready for nothing: some descriptor stays
// readable without giving input (a keyboard whose terminal hung up, say).
// A line that gave bytes, keys or not (telnet commands, a flood of
// undecodable bytes), was not ready for nothing.
constexpr int kStuckSlices = 3;
constexpr std::uint8_t kSwallowed = 1;  // Ctrl-A
constexpr std::uint8_t kReplay = 14;    // Ctrl-N
constexpr std::uint8_t kFirstFunctionScan = 59;  // F1
constexpr std::uint8_t kLastFunctionScan = 68;   // F10
constexpr int kReadPastEnd = 100;

StatusLineHook gStatusLineHook = nullptr;
SysopKeyHook gSysopKeyHook = nullptr;

// What the wait knows about its sources between two time slices.
struct WaitSense {
  // Something may be there: the rounds call the line and the keyboard.
  // False after a round that found nothing, or a slice whose poll ran out.
  bool maybeReady = true;
  // Input was taken since the last slice (a byte or a local key, a NUL or a
  // function key included).
  bool tookInput = false;
  // Slices in a row whose poll was ready although no input came of it.
  int readyForNothing = 0;
  // The line's raw byte count at the last slice.
  std::uint64_t lineBytes = 0;
  // The second of the day the status line was last looked at in.
  int statusSecond = -1;
};
WaitSense gSense;

int SecondOfDay(const TimeOfDay& t) { return (t.hour * 60 + t.minute) * 60 + t.second; }

void PollFds(int fds[2]) {
  fds[0] = Door.LocalMode ? -1 : SerialPollFd();
  fds[1] = KeyboardFd();
}

// A descriptor stays readable without ever giving input: block on the
// others only (or just sleep out the slice when all of them are like that).
bool StuckSlice(int fds[2], int timeoutMs) {
  int quiet[2];
  int count = 0;
  for (int i = 0; i < 2; ++i)
    if (fds[i] >= 0 && !WaitForInput(&fds[i], 1, 0)) quiet[count++] = fds[i];
  (void)WaitForInput(quiet, count, timeoutMs);
  return true;
}

// The key wait's time slice (every 100th idle round).
void WaitSlice() {
  const bool remote = !Door.LocalMode;
  const std::uint64_t lineBytes = remote ? SerialBytesReceived() : 0;
  if (gSense.tookInput || lineBytes != gSense.lineBytes) gSense.readyForNothing = 0;
  gSense.tookInput = false;
  gSense.lineBytes = lineBytes;
  // The last round took input: more may be buffered behind it.
  if (gSense.maybeReady || (remote && !Door.InjectedInput.empty())) {
    gSense.maybeReady = true;
    return;
  }
  const TimeOfDay now = GetTimeOfDay();
  // A new second: the rounds hurry on to the status line.
  if (Door.StatusLine && SecondOfDay(now) != gSense.statusSecond) return;
  // The answer just written goes out first (before the keyboard's look
  // brings the sysop's view up to date), so that what is left pending is
  // what the line could not take.
  RunBeforeWaitHooks();
  int fds[2];
  PollFds(fds);
  const bool held = remote && SerialInputHeld();
  const bool draining = remote && (held || SerialOutputPending());
  const int timeoutMs = draining ? kDrainSliceMs : 1000 - now.hundredths * 10 + kSecondMarginMs;
  bool offering[2] = {false, false};
  bool ready = false;
  if (gSense.readyForNothing >= kStuckSlices)
    ready = StuckSlice(fds, timeoutMs);
  else if (draining)
    ready = WaitForInput(fds, 2, timeoutMs, offering);
  else
    ready = WaitForInputUntilNextSecond(fds, 2, kSecondMarginMs, offering);
  // The line offering bytes with no hang-up is the carrier check of the
  // round that reads them.
  if (remote && offering[0]) SerialPollFdOffered();
  gSense.readyForNothing = ready ? gSense.readyForNothing + 1 : 0;
  gSense.maybeReady = ready || held;
  // A modem's carrier is no readable descriptor: after a quiet slice it is
  // looked at here (which also hands queued output on to the line), and a
  // lost one is acted on by the next round.
  if (remote && !ready && !SerialCarrier()) gSense.maybeReady = true;
}

}  // namespace

void SetStatusLineHook(StatusLineHook hook) { gStatusLineHook = hook; }
void SetSysopKeyHook(SysopKeyHook hook) { gSysopKeyHook = hook; }

// Every multitasker kind gets the same. Outside the key wait (the eject
// notice, the RIP query) a slice is short: a millisecond, over at once when
// input comes.
void GiveTimeSlice() {
  RunBeforeWaitHooks();  // the caller's bytes before the view's drawing
  int fds[2];
  PollFds(fds);
  (void)WaitForInput(fds, 2, kYieldMs);
}

bool ReadRemoteKey(std::uint8_t& key) {
  if (!Door.InjectedInput.empty()) {
    key = Door.InjectedInput.byte(0);
    Door.InjectedInput = Door.InjectedInput.view().substr(1);
    return true;
  }
  if (SerialByteReady()) {
    key = SerialReadByte();
    return true;
  }
  return false;
}

std::uint8_t ReadLocalKey() {
  std::uint8_t key = ReadKey();
  if (key == 0 && KeyPressed()) {
    std::uint8_t scan = ReadKey();
    if (scan >= kFirstFunctionScan && scan <= kLastFunctionScan && gSysopKeyHook)
      gSysopKeyHook(scan - kFirstFunctionScan + 1, key);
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
  // anything else comes through the first time slice's poll, which also
  // hands the answer just written on, so an answer costs no read that can
  // only find nothing. A local session looks at its keyboard at once.
  if (!Door.LocalMode)
    gSense.maybeReady = SerialInputBuffered() || !Door.InjectedInput.empty() || KeyboardHasQueuedKeys();
  InactivityRestart();
  do {
    const bool remote = !Door.LocalMode;
    if (TerminateRequested()) StopProgram(0);
    if (HangupReceived()) {
      if (remote) CarrierLost();
      StopProgram(0);  // the sysop's own terminal went away
    }
    if (gSense.maybeReady) {
      bool took = false;
      if (remote) {
        if (!SerialCarrier()) CarrierLost();
        std::uint8_t byte = 0;
        if (ReadRemoteKey(byte)) {
          key = byte;
          Door.KeyFromRemote = 1;
          took = true;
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
      } else if (!remote && KeyboardFd() < 0 && !HangupReceived()) {
        // A local session without a keyboard: no key can ever come (a
        // terminal that went away is a hang-up, acted on above).
        RaiseFault(kReadPastEnd, "waiting for a key in a local session, with no terminal to read it from");
      }
      gSense.maybeReady = took;
      if (took) {
        gSense.tookInput = true;
        InactivityRestart();
      }
    }
    if (key == 0 && Door.WaitCounter % 100 == 99) {
      WaitSlice();
      InactivityCheck();
    }
    Door.WaitCounter = static_cast<std::int16_t>(Door.WaitCounter + 1);
    if (Door.StatusLine) {
      if (Door.WaitCounter == 1) {
        gSense.statusSecond = SecondOfDay(GetTimeOfDay());
        if (gStatusLineHook) gStatusLineHook();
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

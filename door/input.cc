// Keys from the caller and the sysop, the wait for them, and carrier loss.
//
// The wait goes round by round: each round looks at the carrier, the line
// and the local keyboard; every 100th idle round gives a time slice, and the
// status line is looked at in the first round and then every 1001 rounds.
// The time slice blocks until the line or the keyboard has something (or
// about a tenth of a second has passed), so a waiting door costs nothing;
// and when that wait ran out with nothing ready, the rounds up to the next
// slice know that nothing can have arrived and skip the calls.
#include "door/input.h"

#include "door/session.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/program_stop.h"
#include "platform/signals.h"
#include "serial/transport.h"

namespace {

// Ten slices make one 1001-round cycle: a little under a second, so that
// the status line's clock shows every second.
constexpr int kSliceMs = 95;
constexpr int kDrainSliceMs = 10;
// Slices in a row that were ready for nothing: some descriptor stays
// readable without giving input (a keyboard whose terminal hung up, say).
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
  // Something may have arrived: the rounds call the line and the keyboard.
  // False after a slice whose wait ran out with nothing ready.
  bool maybeReady = true;
  // Input was taken since the last slice (a byte or a local key, a NUL or a
  // function key included).
  bool tookInput = false;
  // Slices in a row whose poll was ready although no input came of it.
  int readyForNothing = 0;
};
WaitSense gSense;

void PollFds(int fds[2]) {
  fds[0] = Door.LocalMode ? -1 : SerialPollFd();
  fds[1] = KeyboardFd();
}

// Input that a poll of the descriptors does not show: bytes the transport or
// the keyboard already took in, and the application's injected input.
bool InputBuffered() {
  if (!Door.LocalMode && (!Door.InjectedInput.empty() || SerialByteReady())) return true;
  return KeyPressed();
}

// A descriptor stays readable without ever giving a key: block on the
// others only (or just sleep out the slice when all of them are like that).
void StuckSlice(int fds[2]) {
  int quiet[2];
  int count = 0;
  for (int i = 0; i < 2; ++i)
    if (fds[i] >= 0 && !WaitForInput(&fds[i], 1, 0)) quiet[count++] = fds[i];
  (void)WaitForInput(quiet, count, kSliceMs);
}

}  // namespace

void SetStatusLineHook(StatusLineHook hook) { gStatusLineHook = hook; }
void SetSysopKeyHook(SysopKeyHook hook) { gSysopKeyHook = hook; }

// Every multitasker kind gets the same: the rest of the slice is spent
// blocked until the line or the keyboard has something or a signal arrives.
void GiveTimeSlice() {
  const bool remote = !Door.LocalMode;
  int fds[2];
  PollFds(fds);
  if (gSense.tookInput) gSense.readyForNothing = 0;
  gSense.tookInput = false;
  bool ready = true;
  if (!InputBuffered()) {
    if (gSense.readyForNothing >= kStuckSlices) {
      StuckSlice(fds);
    } else {
      // Output still queued for a slow line: wake soon to hand it on.
      ready = WaitForInput(fds, 2, remote && SerialOutputPending() ? kDrainSliceMs : kSliceMs);
    }
    gSense.readyForNothing = ready ? gSense.readyForNothing + 1 : 0;
  }
  // A modem's carrier is no readable descriptor: it is looked at after every
  // slice (which also hands queued output to the line), and a lost one is
  // acted on by the next round.
  if (remote && !SerialCarrier()) ready = true;
  gSense.maybeReady = ready;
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
  do {
    const bool remote = !Door.LocalMode;
    if (TerminateRequested()) StopProgram(0);
    if (HangupReceived()) {
      if (remote) CarrierLost();
      StopProgram(0);  // the sysop's own terminal went away
    }
    if (gSense.maybeReady) {
      if (remote) {
        if (!SerialCarrier()) CarrierLost();
        std::uint8_t byte = 0;
        if (ReadRemoteKey(byte)) {
          key = byte;
          Door.KeyFromRemote = 1;
          gSense.tookInput = true;
        }
      }
      if (KeyPressed()) {
        key = ReadLocalKey();
        gSense.tookInput = true;
      } else if (!remote && KeyboardFd() < 0) {
        // A local session without a keyboard: no key can ever come.
        RaiseFault(kReadPastEnd);
      }
    }
    if (key == 0 && Door.WaitCounter % 100 == 99) GiveTimeSlice();
    Door.WaitCounter = static_cast<std::int16_t>(Door.WaitCounter + 1);
    if (Door.StatusLine) {
      if (Door.WaitCounter == 1) {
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

void CarrierLost() {
  ConsoleWriteLine();
  ConsoleWriteLine("Carrier Dropped, returning to BBS.");
  Door.CarrierDropped = 1;
  StopProgram(0);
}

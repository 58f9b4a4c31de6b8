// SPDX-License-Identifier: MIT
// The open line as the drivers share it: the descriptors, what must be put
// back at close, the carrier state, the receive buffer and the transmit
// queue (a 2048-byte ring, with room beyond it for the notices written while
// the line is stalled). Internal to the serial transport.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "doorkit/serial/position_report.h"
#include "doorkit/serial/telnet.h"
#include "doorkit/serial/utf8_line.h"

namespace doorkit {

enum class SerialDriver : std::uint8_t { Internal, Fossil, Digi, Socket, Handle };

// A descriptor's state as found, to be put back at close.
struct SavedDescriptor {
  int fd = -1;
  bool haveTermios = false;
  termios tio{};
  int flags = -1;  // file status flags; -1 when not changed
};

// What is sent gathers up to this many bytes before it goes to the line;
// a write waits while more than this is queued and the line takes nothing.
constexpr std::size_t kTransmitRing = 2048;
// What a notice written from inside such a wait (the sysop's eject, the
// time limit) may queue beyond it without waiting: the drain at the end
// sends it as the line takes it.
constexpr std::size_t kTransmitBacklog = 16384;
constexpr std::size_t kReceiveBuffer = 4096;

struct SerialLine {
  bool open = false;
  int inFd = -1;
  int outFd = -1;
  bool closeAtEnd = false;   // the descriptor is ours (a device we opened)
  bool socket = false;       // use recv/send without waiting
  bool telnet = false;
  bool ttyLine = false;      // the speed can be set on inFd
  bool modemLines = false;   // DCD can be read
  bool hangupSignal = true;  // a SIGHUP counts as a hang-up
  bool hungUp = false;
  bool readWaits = false;    // a blocking descriptor: read only what poll offers
  bool writeWaits = false;   // a blocking descriptor: write only when poll allows
  std::int64_t lastCheckMs = -1;
  // A poll of inFd alone tells the carrier: no modem lines to read, and
  // outFd is open on the same file (a hang-up of one is a hang-up of the
  // other).
  bool carrierOnInFd = false;
  SavedDescriptor savedIn, savedOut;

  TelnetState telnetState;
  Utf8LineEncoder encoder;
  Utf8LineDecoder decoder;

  // Room for the bytes of one read and a report's beginning held back
  // from the read before.
  std::uint8_t rx[kReceiveBuffer + kPositionReportMax] = {};
  std::size_t rxHead = 0, rxTail = 0;
  std::uint64_t bytesReceived = 0;  // raw bytes the line gave, telnet included

  // A cursor-position request went out: its answer is taken out of the
  // input once, wherever it comes.
  bool expectReport = false;
  bool reportTaken = false;
  bool reportFirst = false;  // no byte came before it in the bytes it came with
  std::uint8_t held[kPositionReportMax] = {};  // a report's beginning, not yet keys
  std::size_t heldCount = 0;
  std::int64_t heldSinceMs = 0;
  // Bytes on their way out, from txHead on.
  std::string tx;
  std::size_t txHead = 0;
  std::int64_t lastHandedMs = -1;  // when the line last took bytes (LineNowMs)
};

SerialLine& Line();

// Descriptor helpers shared by the drivers (serial/tty_driver.cc).
bool SaveDescriptor(int fd, SavedDescriptor& saved);
void MakeRaw(int fd);
// The same for a line the BBS has set up: its own choice of watching the
// modem lines (CLOCAL) and of hardware flow control (CRTSCTS) stays.
void MakeRawKeepingLineControl(int fd);
// Bytes received with a framing or parity fault are dropped by the kernel
// instead of arriving as NULs (the multiport driver's rule).
void DropFaultyBytes(int fd);
bool SetNonBlocking(int fd, SavedDescriptor& saved);
void RestoreDescriptor(SavedDescriptor& saved);
// The rate asked for, exactly when the tty takes it, else the nearest standard
// rate the tty takes; false when it takes none.
bool SetTtySpeed(int fd, std::int32_t bps);
// Raises DTR and RTS and tells whether the device has modem lines.
bool RaiseModemLines(int fd);
bool ModemCarrier(int fd);
// Waits until the line has passed on what the kernel holds of its output,
// or until deadlineMs (LineNowMs) or a hang-up: a serial port's queue sent, a
// socket's bytes acknowledged, a pipe's bytes read. A pseudo-terminal cannot
// tell what its far end has read: it is given until kPtyLingerMs after the
// last bytes it took (lastHandedMs).
void DrainKernelQueue(int fd, std::int64_t deadlineMs, std::int64_t lastHandedMs);
constexpr std::int64_t kPtyLingerMs = 500;
// Monotonic milliseconds of the real clock (line waits are real waits).
std::int64_t LineNowMs();

// The drivers' open and close (each in its own file).
bool TtyOpen(const std::string& device);      // internal and DigiBoard
void TtyClose();
std::string DigiIdentification(const std::string& device);
bool StdioOpen(bool external);
void StdioClose(bool external);
std::string StdioIdentification();
bool SocketOpen(int fd);
void SocketClose();
bool HandleOpen(int fd);
void HandleClose();

}  // namespace doorkit

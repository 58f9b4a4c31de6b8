// SPDX-License-Identifier: MIT
// The serial operations over the selected driver: the settings the door hands
// over, opening and closing, the transmit ring and the receive buffer, the
// carrier, and the telnet and UTF-8 layers between the door and the line.
#include "doorkit/serial/transport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "doorkit/platform/before_wait.h"
#include "doorkit/platform/clock.h"
#include "doorkit/platform/controlling_terminal.h"
#include "doorkit/platform/signals.h"
#include "doorkit/platform/wait_sources.h"
#include "doorkit/serial/line.h"
#include "doorkit/serial/test_hooks.h"

namespace doorkit {

namespace {

constexpr std::uint16_t kDefaultBase[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr std::uint8_t kDefaultIrq[4] = {4, 3, 4, 3};
// A line that takes not one byte for this long is treated as gone.
constexpr std::int64_t kStalledLineMs = 60000;
// How long the drain at the end may wait for a slow line.
constexpr int kDrainMs = 5000;
// The carrier is looked at by the kernel at most this often; in between the
// last answer stands (hang-ups met by reads and writes count at once).
constexpr std::int64_t kCarrierCheckMs = 2;
// Reads one look at the line may make while they give no byte for the door
// (telnet commands, undecodable bytes): a flood is taken at the line's speed.
constexpr int kReadsPerLook = 16;
// The beginning of a position report becomes keys after this long without
// the rest of it (an Esc the caller typed, say).
constexpr std::int64_t kHeldMs = 50;

struct Settings {
  SerialDriver driver = SerialDriver::Internal;
  int handle = -1;
  std::uint16_t base[4] = {kDefaultBase[0], kDefaultBase[1], kDefaultBase[2], kDefaultBase[3]};
  std::uint8_t irq[4] = {kDefaultIrq[0], kDefaultIrq[1], kDefaultIrq[2], kDefaultIrq[3]};
  std::string device[kSerialPorts];
  bool externalFossil = false;
  bool utf8 = false;
  bool openResult = false;
  int openPort = 0;
};

Settings gSettings;
SerialLine gLine;
std::string gEncoded;  // bytes on their way out, after UTF-8 and telnet
std::string gDecoded;  // bytes on their way in, after telnet
std::string gReplies;  // telnet answers

bool HasPortRange(SerialDriver d) { return d == SerialDriver::Internal || d == SerialDriver::Digi; }

// A multiport board numbers its ports from /dev/ttyD0 on, as many as it has;
// the internal driver knows COM1-COM4 only, further ports need a device.
std::string DefaultDevice(SerialDriver driver, int port) {
  if (driver == SerialDriver::Digi) return "/dev/ttyD" + std::to_string(port - 1);
  if (port > 4) return {};
  return "/dev/ttyS" + std::to_string(port - 1);
}

std::string DeviceFor(SerialDriver driver, int port) {
  if (port < 1 || port > kSerialPorts) return {};
  const std::string& mapped = gSettings.device[port - 1];
  return mapped.empty() ? DefaultDevice(driver, port) : mapped;
}

SerialStallHook gStallHook = nullptr;
bool gInStallHook = false;

bool LostErrno(int err) { return err != EAGAIN && err != EWOULDBLOCK && err != EINTR; }

std::size_t Pending() { return gLine.tx.size() - gLine.txHead; }

void Drop() {
  gLine.tx.clear();
  gLine.txHead = 0;
}

// Hands bytes to the kernel without waiting; the count taken, or -1 when the
// line has gone.
long WriteSome(const std::uint8_t* data, std::size_t count) {
  SerialLine& line = gLine;
  if (line.hungUp) return -1;
  if (count == 0) return 0;
  if (line.writeWaits) {
    // A blocking write waits until all of it is taken: no more than a
    // ring's worth at a time, which the room poll finds will take.
    count = std::min(count, kTransmitRing);
    pollfd p{line.outFd, POLLOUT, 0};
    if (::poll(&p, 1, 0) <= 0) return 0;
    if (p.revents & (POLLERR | POLLNVAL)) {
      line.hungUp = true;
      return -1;
    }
    if (!(p.revents & POLLOUT)) return 0;
  }
  ssize_t n = line.socket ? ::send(line.outFd, data, count, MSG_DONTWAIT | MSG_NOSIGNAL)
                          : ::write(line.outFd, data, count);
  if (n > 0) line.lastHandedMs = LineNowMs();
  if (n >= 0) return static_cast<long>(n);
  if (LostErrno(errno)) {
    line.hungUp = true;
    return -1;
  }
  return 0;
}

// Gives what is queued to the kernel as far as it takes it now.
void FlushRing() {
  SerialLine& line = gLine;
  while (Pending() > 0) {
    const long n = WriteSome(reinterpret_cast<const std::uint8_t*>(line.tx.data()) + line.txHead, Pending());
    if (n < 0) {
      Drop();
      return;
    }
    if (n == 0) break;
    line.txHead += static_cast<std::size_t>(n);
  }
  if (Pending() == 0) {
    Drop();
  } else if (line.txHead >= kTransmitRing) {
    line.tx.erase(0, line.txHead);
    line.txHead = 0;
  }
}

bool PollSaysGone(const pollfd& p) {
  if (p.revents & (POLLERR | POLLNVAL)) return true;
  // A hang-up with bytes still to read is left to the read that finds the end.
  return (p.revents & POLLHUP) && !(p.revents & POLLIN);
}

// The carrier as the kernel tells it now.
bool CheckCarrier() {
  SerialLine& line = gLine;
  if (!line.open || line.hungUp) return false;
  if (line.hangupSignal && HangupReceived()) {
    line.hungUp = true;
    return false;
  }
  pollfd p[2] = {{line.inFd, POLLIN, 0}, {line.outFd, POLLOUT, 0}};
  const nfds_t count = line.outFd != line.inFd ? 2 : 1;
  // Bytes already taken from the line and not yet read are bytes still to
  // read: the end is left to the read that finds it.
  const bool buffered = line.rxHead < line.rxTail;
  if (::poll(p, count, 0) > 0) {
    for (nfds_t i = 0; i < count; ++i) {
      if (i == 0 && buffered) p[i].revents |= POLLIN;
      if (PollSaysGone(p[i])) {
        line.hungUp = true;
        return false;
      }
    }
  }
  if (line.modemLines) return ModemCarrier(line.inFd);
  return true;
}

// Keeps the stall hook from being run again from inside itself, also when
// it ends by a stop that unwinds (the tests' stops do).
struct InStallHook {
  InStallHook() { gInStallHook = true; }
  ~InStallHook() { gInStallHook = false; }
  InStallHook(const InStallHook&) = delete;
  InStallHook& operator=(const InStallHook&) = delete;
};

enum class Stall { Taken, Queued, Gone };

// A write waits while more than the ring holds is queued: until the line has
// taken enough (Taken), the stall hook says to leave the rest queued (Queued,
// within the backlog), or the line is gone: the carrier lost, nothing taken
// for kStalledLineMs, or, with no hook to act on it, a request to end (Gone).
// The wait is every wait's: the sysop's keyboard is read meanwhile, and the
// line's output source hands the bytes on as the line takes them.
Stall WaitForLine() {
  SerialLine& line = gLine;
  std::int64_t lastTaken = LineNowMs();
  std::size_t pending = Pending();
  for (;;) {
    if (!CheckCarrier()) return Stall::Gone;
    // A write of the hook's own (a notice of the sysop's action) does not
    // wait; the hook that serves the wait acts on signals itself.
    bool keepWaiting = !gInStallHook;
    bool served = false;
    if (keepWaiting && gStallHook != nullptr) {
      InStallHook scope;
      keepWaiting = served = gStallHook();
    }
    if (line.hungUp) return Stall::Gone;
    if (Pending() <= kTransmitRing) return Stall::Taken;
    if (!keepWaiting && Pending() <= kTransmitRing + kTransmitBacklog) return Stall::Queued;
    if (!served && (TerminateRequested() || HangupReceived())) return Stall::Gone;
    const std::int64_t now = LineNowMs();
    if (now - lastTaken >= kStalledLineMs) {
      line.hungUp = true;
      return Stall::Gone;
    }
    WaitRequest request;
    request.writeFd = line.outFd;  // at once when the hand-over before the wait took it all
    request.secondMarginMs = kSecondMarginMs;  // the hook's status line finds each new second
    request.deadlineMs = MonotonicMs() + (kStalledLineMs - (now - lastTaken));
    (void)WaitForEvents(request);
    if (Pending() < pending) {
      lastTaken = LineNowMs();
      pending = Pending();
    }
  }
}

// Queues bytes, which go to the kernel in one write when the program is
// about to wait (the before-wait hook), when the ring is full, at a carrier
// check and at the drain. The call waits only while more than the ring holds
// is queued and the line takes nothing, and drops what is queued when the
// carrier goes.
void Transmit(const std::uint8_t* data, std::size_t count) {
  SerialLine& line = gLine;
  if (!line.open || line.hungUp || count == 0) return;
  if (line.tx.capacity() < 2 * kTransmitRing) line.tx.reserve(2 * kTransmitRing);
  line.tx.append(reinterpret_cast<const char*>(data), count);
  if (Pending() < kTransmitRing) return;
  FlushRing();
  if (line.hungUp || Pending() <= kTransmitRing) return;
  if (WaitForLine() == Stall::Gone) Drop();
}

void Transmit(std::string_view bytes) {
  Transmit(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Takes the position report out of the received bytes (the first one after
// the request), and holds back a beginning of one they end with; held is
// what the buffer starts with from the last hold, whose time still runs.
void TakePositionReport(std::size_t held) {
  SerialLine& line = gLine;
  const PositionReportMatch m = FindPositionReport(line.rx, line.rxTail);
  if (m.kind == PositionReportScan::Whole) {
    std::memmove(line.rx + m.at, line.rx + m.at + m.length, line.rxTail - m.at - m.length);
    line.rxTail -= m.length;
    line.expectReport = false;
    line.reportTaken = true;
    line.reportFirst = m.at == 0;
  } else if (m.kind == PositionReportScan::Partial) {
    line.heldCount = line.rxTail - m.at;
    std::memcpy(line.held, line.rx + m.at, line.heldCount);
    line.rxTail = m.at;
    if (held == 0 || m.at != 0) line.heldSinceMs = LineNowMs();
  }
}

// Bytes held back whose report never came on are keys after all.
void ReleaseHeld() {
  SerialLine& line = gLine;
  if (line.heldCount == 0) return;
  if (line.hungUp || LineNowMs() - line.heldSinceMs >= kHeldMs) {
    std::memcpy(line.rx, line.held, line.heldCount);
    line.rxTail = line.heldCount;
    line.heldCount = 0;
  }
}

// Reads what the line has now into the receive buffer, through the telnet
// and UTF-8 layers; false when the line gave no byte.
bool Fill() {
  SerialLine& line = gLine;
  line.rxHead = line.rxTail = 0;
  if (line.hungUp) return false;
  if (line.readWaits) {
    pollfd p{line.inFd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    if (PollSaysGone(p)) {
      line.hungUp = true;
      return false;
    }
    if (!(p.revents & (POLLIN | POLLHUP))) return false;
  }
  std::uint8_t raw[kReceiveBuffer];
  ssize_t n = line.socket ? ::recv(line.inFd, raw, sizeof raw, MSG_DONTWAIT)
                          : ::read(line.inFd, raw, sizeof raw);
  if (n == 0) {
    line.hungUp = true;  // end of file: the other side has gone
    return false;
  }
  if (n < 0) {
    if (LostErrno(errno)) line.hungUp = true;
    return false;
  }
  const auto count = static_cast<std::size_t>(n);
  line.bytesReceived += count;
  const std::uint8_t* data = raw;
  std::size_t size = count;
  if (line.telnet) {
    gDecoded.clear();
    gReplies.clear();
    TelnetDecode(line.telnetState, raw, count, gDecoded, gReplies);
    if (!gReplies.empty()) Transmit(gReplies);
    data = reinterpret_cast<const std::uint8_t*>(gDecoded.data());
    size = gDecoded.size();
  }
  // A report's beginning held back from the last read comes first.
  const std::size_t held = line.heldCount;
  std::memcpy(line.rx, line.held, held);
  line.heldCount = 0;
  if (gSettings.utf8) {
    std::string pc;
    Utf8LineDecode(line.decoder, data, size, pc);
    std::memcpy(line.rx + held, pc.data(), pc.size());
    line.rxTail = held + pc.size();
  } else {
    std::memcpy(line.rx + held, data, size);
    line.rxTail = held + size;
  }
  if (line.expectReport) TakePositionReport(held);
  return true;
}

// Hands what is queued on before any wait of the program.
void FlushBeforeWait() {
  if (gLine.open && Pending() > 0 && !gLine.hungUp) FlushRing();
}

// The line's output as a source of every wait: what is queued goes on as
// soon as the line has room for it.
void WantLineOutput(WaitWant& want) {
  if (gLine.open && !gLine.hungUp && Pending() > 0) want.writeFd = gLine.outFd;
}

bool ServeLineOutput(const WaitFound& found) {
  if (!found.writable) return false;
  const std::size_t before = Pending();
  FlushRing();
  return Pending() < before || gLine.hungUp;
}

constexpr WaitSource kLineOutput{WantLineOutput, ServeLineOutput};

void CloseLine() {
  SerialLine& line = gLine;
  if (!line.open) return;
  FlushRing();
  RemoveBeforeWaitHook(FlushBeforeWait);
  RemoveWaitSource(&kLineOutput);
  switch (gSettings.driver) {
    case SerialDriver::Internal:
    case SerialDriver::Digi:
      TtyClose();
      break;
    case SerialDriver::Fossil:
      StdioClose(gSettings.externalFossil);
      break;
    case SerialDriver::Socket:
      SocketClose();
      break;
    case SerialDriver::Handle:
      HandleClose();
      break;
  }
  gLine = SerialLine{};
  gSettings.openPort = 0;
}

bool Blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && !(flags & O_NONBLOCK);
}

}  // namespace

SerialLine& Line() { return gLine; }

std::string SerialUseFossil() {
  gSettings.driver = SerialDriver::Fossil;
  return StdioIdentification();
}

std::string SerialUseDigi() {
  gSettings.driver = SerialDriver::Digi;
  return DigiIdentification(DeviceFor(SerialDriver::Digi, 1));
}

void SerialUseInternal() { gSettings.driver = SerialDriver::Internal; }

void SerialUseSocket(int fd) {
  gSettings.driver = SerialDriver::Socket;
  gSettings.handle = fd;
}

void SerialUseHandle(int fd) {
  gSettings.driver = SerialDriver::Handle;
  gSettings.handle = fd;
}

void SerialGetPortTable(std::uint16_t base[4], std::uint8_t irq[4]) {
  for (int i = 0; i < 4; ++i) {
    base[i] = gSettings.base[i];
    irq[i] = gSettings.irq[i];
  }
}

void SerialSetPortTable(const std::uint16_t base[4], const std::uint8_t irq[4]) {
  for (int i = 0; i < 4; ++i) {
    gSettings.base[i] = base[i];
    gSettings.irq[i] = irq[i];
  }
}

void SerialSetPortDevice(int port, std::string_view path) {
  if (port < 1 || port > kSerialPorts) return;
  gSettings.device[port - 1] = std::string(path);
}

std::string SerialPortDevice(int port) {
  const SerialDriver d = gSettings.driver == SerialDriver::Digi ? SerialDriver::Digi
                                                                : SerialDriver::Internal;
  return DeviceFor(d, port);
}

void SerialSetExternalFossil(bool external) { gSettings.externalFossil = external; }
bool SerialExternalFossil() { return gSettings.externalFossil; }
void SerialSetUtf8(bool utf8) { gSettings.utf8 = utf8; }

bool SerialOpen(int port) {
  const SerialDriver driver = gSettings.driver;
  if (gLine.open && gSettings.openPort == port) {
    gSettings.openResult = false;
    return false;
  }
  CloseLine();
  if (HasPortRange(driver) && (port < 1 || port > kSerialPorts)) {
    gSettings.openResult = false;
    return false;
  }
  bool ok = false;
  switch (driver) {
    case SerialDriver::Internal:
    case SerialDriver::Digi:
      ok = TtyOpen(DeviceFor(driver, port));
      if (ok && driver == SerialDriver::Digi) DropFaultyBytes(gLine.inFd);
      break;
    case SerialDriver::Fossil:
      ok = StdioOpen(gSettings.externalFossil);
      break;
    case SerialDriver::Socket:
      ok = SocketOpen(gSettings.handle);
      break;
    case SerialDriver::Handle:
      ok = HandleOpen(gSettings.handle);
      break;
  }
  if (ok) {
    SerialLine& line = gLine;
    line.open = true;
    line.readWaits = !line.socket && (Blocking(line.inFd) ||
                                      (driver == SerialDriver::Fossil && gSettings.externalFossil));
    line.writeWaits = !line.socket && Blocking(line.outFd);
    line.carrierOnInFd = !line.modemLines && SameOpenFile(line.inFd, line.outFd);
    gSettings.openPort = port;
    AddBeforeWaitHook(FlushBeforeWait, BeforeWaitStage::HandOutput);
    AddWaitSource(&kLineOutput);
    if (line.telnet) {
      gReplies.clear();
      TelnetOffer(line.telnetState, gReplies);
      Transmit(gReplies);
    }
  } else {
    gLine = SerialLine{};
  }
  gSettings.openResult = ok;
  return ok;
}

bool SerialOpenResult() { return gSettings.openResult; }

void SerialSetSpeed(std::int32_t bps) {
  if (!gLine.open || !gLine.ttyLine) return;
  if (gSettings.driver == SerialDriver::Fossil && gSettings.externalFossil) return;
  // A multiport board's port runs at the rate the board set; the line is
  // 8N1 from the open on.
  if (gSettings.driver == SerialDriver::Digi) return;
  SetTtySpeed(gLine.inFd, bps);
}

void SerialSendBytes(std::string_view bytes) {
  SerialLine& line = gLine;
  if (!line.open || line.hungUp || bytes.empty()) return;
  if (!gSettings.utf8 && !line.telnet) {
    Transmit(bytes);
    return;
  }
  constexpr std::size_t kPiece = 1024;
  std::string utf8;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    std::string_view piece = bytes.substr(at, kPiece);
    if (gSettings.utf8) {
      utf8.clear();
      Utf8LineEncode(line.encoder, piece, utf8);
      piece = utf8;
    }
    gEncoded.clear();
    if (line.telnet) {
      TelnetEscape(piece, gEncoded);
      piece = gEncoded;
    }
    Transmit(piece);
    if (line.hungUp) return;
  }
}

void SerialSendByte(std::uint8_t byte) {
  const char c = static_cast<char>(byte);
  SerialSendBytes(std::string_view(&c, 1));
}

bool SerialByteReady() {
  SerialLine& line = gLine;
  if (!line.open) return false;
  if (line.rxHead < line.rxTail) return true;
  // Bytes that hold no key are read on at once, up to a bound, so that a
  // key behind them is found now.
  for (int i = 0; i < kReadsPerLook; ++i) {
    if (!Fill()) {
      ReleaseHeld();
      break;
    }
    if (line.rxHead < line.rxTail) break;
  }
  return line.rxHead < line.rxTail;
}

std::uint8_t SerialReadByte() {
  SerialLine& line = gLine;
  if (line.rxHead >= line.rxTail && !SerialByteReady()) return 0;
  return line.rx[line.rxHead++];
}

bool SerialCarrier() {
  SerialLine& line = gLine;
  if (!line.open || line.hungUp) return false;
  if (line.hangupSignal && HangupReceived()) {
    line.hungUp = true;
    return false;
  }
  const std::int64_t now = LineNowMs();
  if (line.lastCheckMs >= 0 && now - line.lastCheckMs < kCarrierCheckMs) return true;
  const bool carrier = CheckCarrier();
  // Only a present carrier is remembered: a lost one is looked at again.
  line.lastCheckMs = carrier ? now : -1;
  if (carrier && Pending() > 0) FlushRing();
  return carrier;
}

void SerialPollFdOffered() {
  SerialLine& line = gLine;
  if (line.open && !line.hungUp && line.carrierOnInFd) line.lastCheckMs = LineNowMs();
}

void SerialDrain() {
  SerialLine& line = gLine;
  if (!line.open) return;
  const std::int64_t deadline = LineNowMs() + kDrainMs;
  FlushRing();
  // What the door still holds goes as the line takes it; a hang-up (a
  // signal's included) ends the drain at once.
  while (Pending() > 0 && CheckCarrier()) {
    const std::int64_t left = deadline - LineNowMs();
    if (left <= 0) return;  // flow control may hold a line for ever
    WaitRequest request;
    request.writeFd = line.outFd;
    request.deadlineMs = MonotonicMs() + left;
    (void)WaitForEvents(request);
  }
  if (!CheckCarrier()) {
    Drop();
    return;
  }
  DrainKernelQueue(line.outFd, deadline, line.lastHandedMs);
}

void SerialClose(int /*port*/) { CloseLine(); }

int SerialPollFd() { return gLine.open ? gLine.inFd : -1; }

bool SerialOutputPending() { return gLine.open && Pending() > 0; }

bool SerialInputHeld() { return gLine.open && gLine.heldCount > 0; }

std::int64_t SerialInputDeadlineMs() {
  if (!SerialInputHeld()) return kNoDeadline;
  return MonotonicMs() + std::max<std::int64_t>(0, gLine.heldSinceMs + kHeldMs - LineNowMs());
}

void SetSerialStallHook(SerialStallHook hook) { gStallHook = hook; }

bool SerialInputBuffered() {
  return gLine.open && (gLine.rxHead < gLine.rxTail || gLine.heldCount > 0);
}

std::uint64_t SerialBytesReceived() { return gLine.bytesReceived; }

void SerialExpectPositionReport() {
  if (!gLine.open) return;
  gLine.expectReport = true;
  gLine.reportTaken = false;
  gLine.reportFirst = false;
}

bool SerialPositionReported() { return gLine.reportTaken; }

bool SerialPositionReportedFirst() { return gLine.reportTaken && gLine.reportFirst; }

void ResetSerialForTests() {
  CloseLine();
  gLine = SerialLine{};
  gSettings = Settings{};
}

}  // namespace doorkit

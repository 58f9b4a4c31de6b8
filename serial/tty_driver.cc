// SPDX-License-Identifier: MIT
// Serial tty devices through termios: the internal driver's ports and the
// DigiBoard ports, and the descriptor helpers the other drivers share.
#include <fcntl.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <utility>

#include "doorkit/platform/clock.h"
#include "doorkit/platform/signals.h"
#include "doorkit/serial/line.h"
#include "doorkit/serial/tty_rate.h"

namespace doorkit {

namespace {

// The device numbers of pseudo-terminals' slave sides.
constexpr unsigned kPtySlaveMajor = 136;       // /dev/pts/N, eight majors from here
constexpr unsigned kLegacyPtySlaveMajor = 3;   // /dev/ttyp0 and the like

struct Rate {
  std::int32_t bps;
  speed_t code;
};
constexpr std::array<Rate, 30> kRates{{
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
}};

}  // namespace

std::int64_t LineNowMs() {
  // The monotonic clock is unaffected by changes to the system time, so a deadline computed from
  // it holds. 2 s and 345678901 ns give 2345.
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Fails only when the descriptor is not open. A pipe or socket succeeds with haveTermios false, so
// RestoreDescriptor skips the terminal settings for it.
bool SaveDescriptor(int fd, SavedDescriptor& saved) {
  saved = SavedDescriptor{};
  saved.fd = fd;
  if (::fcntl(fd, F_GETFD) < 0) return false;
  saved.haveTermios = ::isatty(fd) && ::tcgetattr(fd, &saved.tio) == 0;
  return true;
}

namespace {

void SetRaw(int fd, bool keepLineControl) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return;
  // Taken before CLOCAL and CRTSCTS are forced on below, because afterwards the settings the line
  // arrived with could no longer be told.
  const tcflag_t lineControl = t.c_cflag & (CLOCAL | CRTSCTS);
  ::cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
  // CLOCAL makes the tty ignore the carrier line, CRTSCTS turns on hardware flow control, and
  // HUPCL drops DTR at the last close.
  t.c_cflag |= CS8 | CREAD | HUPCL | CLOCAL | CRTSCTS;
  if (keepLineControl) t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CLOCAL | CRTSCTS)) | lineControl;
  // With VMIN 1 and VTIME 0 a blocking read waits for at least one byte and has no time limit.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &t);
}

}  // namespace

void MakeRaw(int fd) { SetRaw(fd, false); }

void MakeRawKeepingLineControl(int fd) { SetRaw(fd, true); }

void DropFaultyBytes(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return;
  // IGNPAR discards bytes that arrive with a parity or framing error instead of handing them to
  // the reader.
  t.c_iflag |= IGNPAR;
  ::tcsetattr(fd, TCSANOW, &t);
}

// The old flags are recorded only when this call changes them, so RestoreDescriptor leaves a
// descriptor alone that was non-blocking already.
bool SetNonBlocking(int fd, SavedDescriptor& saved) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  if (flags & O_NONBLOCK) return true;
  if (::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
  saved.flags = flags;
  return true;
}

void RestoreDescriptor(SavedDescriptor& saved) {
  if (saved.fd < 0) return;
  if (saved.haveTermios) ::tcsetattr(saved.fd, TCSANOW, &saved.tio);
  if (saved.flags >= 0) ::fcntl(saved.fd, F_SETFL, saved.flags);
  saved = SavedDescriptor{};
}

bool SetTtySpeed(int fd, std::int32_t bps) {
  // Zero or a negative rate means leave the speed as it is, and counts as success.
  if (bps <= 0) return true;
  // A rate outside the standard table (14400, 28800, ...) goes to the device
  // as it is; only a device that cannot run at it gets the nearest standard one.
  const bool standard = std::any_of(kRates.begin(), kRates.end(), [bps](const Rate& r) { return r.bps == bps; });
  if (!standard && SetTtyExactRate(fd, bps)) return true;
  std::array<Rate, kRates.size()> order = kRates;
  // Nearest rate first, so a standard rate is tried first at distance 0. 14400 lies 4800 from both
  // 9600 and 19200; the stable sort keeps the table's order on a tie, so 9600 is tried first.
  std::stable_sort(order.begin(), order.end(), [bps](const Rate& a, const Rate& b) {
    return std::llabs(static_cast<long long>(a.bps) - bps) <
           std::llabs(static_cast<long long>(b.bps) - bps);
  });
  for (const Rate& rate : order) {
    termios t{};
    // Read afresh on each pass, so only the speed differs from what the device holds now.
    if (::tcgetattr(fd, &t) != 0) return false;
    ::cfsetispeed(&t, rate.code);
    ::cfsetospeed(&t, rate.code);
    if (::tcsetattr(fd, TCSANOW, &t) != 0) continue;
    // tcsetattr succeeds when any part of the change took: look again.
    termios check{};
    if (::tcgetattr(fd, &check) == 0 && ::cfgetospeed(&check) == rate.code) return true;
  }
  return false;
}

bool RaiseModemLines(int fd) {
  int bits = TIOCM_DTR | TIOCM_RTS;
  (void)::ioctl(fd, TIOCMBIS, &bits);
  int status = 0;
  // The result tells whether the device has modem lines at all; a pseudo-terminal refuses this
  // request. TtyOpen keeps the answer in modemLines.
  return ::ioctl(fd, TIOCMGET, &status) == 0;
}

bool ModemCarrier(int fd) {
  int status = 0;
  // Only the errors of a vanished or hung-up device count as lost carrier. Any other failure, such
  // as ENOTTY from a tty without modem lines, reports carrier present.
  if (::ioctl(fd, TIOCMGET, &status) != 0) return errno != EIO && errno != ENXIO && errno != ENODEV;
  return (status & TIOCM_CD) != 0;
}

namespace {

// What the kernel still holds of the line's output: bytes not yet sent on a
// serial port, not yet acknowledged on a socket, not yet read from a pipe;
// -1 when the line cannot tell (a pseudo-terminal: what its far end has not
// read is not seen from this side), 0 for anything else.
long KernelQueued(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return 0;
  int queued = 0;
  if (S_ISFIFO(st.st_mode)) return ::ioctl(fd, FIONREAD, &queued) == 0 ? queued : 0;
  if (S_ISSOCK(st.st_mode)) return ::ioctl(fd, SIOCOUTQ, &queued) == 0 ? queued : 0;
  if (!::isatty(fd)) return 0;
  const unsigned kind = major(st.st_rdev);
  if ((kind >= kPtySlaveMajor && kind < kPtySlaveMajor + 8) || kind == kLegacyPtySlaveMajor) return -1;
  return ::ioctl(fd, TIOCOUTQ, &queued) == 0 ? queued : 0;
}

}  // namespace

void DrainKernelQueue(int fd, std::int64_t deadlineMs, std::int64_t lastHandedMs) {
  constexpr std::int64_t kLookMs = 10;  // how often a queue's count is looked at
  for (;;) {
    const std::int64_t now = LineNowMs();
    if (now >= deadlineMs || HangupReceived()) return;  // a stuck line does not hold up the exit
    const long queued = KernelQueued(fd);
    if (queued == 0) break;
    const std::int64_t until =
        std::min(deadlineMs, queued < 0 ? lastHandedMs + kPtyLingerMs : now + kLookMs);
    if (until <= now) return;
    WaitRequest request;
    request.hangupFd = fd;
    request.deadlineMs = MonotonicMs() + (until - now);
    if (WaitForEvents(request).hungUp) return;
  }
  if (::isatty(fd)) ::tcdrain(fd);
}

bool TtyOpen(const std::string& device) {
  SerialLine& line = Line();
  if (device.empty()) return false;
  // O_NONBLOCK keeps the open from waiting for carrier, and O_NOCTTY keeps the line from becoming
  // the controlling terminal.
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  if (!::isatty(fd) || !SaveDescriptor(fd, line.savedIn) || !line.savedIn.haveTermios) {
    line.savedIn = SavedDescriptor{};
    ::close(fd);
    return false;
  }
  MakeRaw(fd);
  line.inFd = line.outFd = fd;
  line.closeAtEnd = true;
  line.ttyLine = true;
  line.modemLines = RaiseModemLines(fd);
  return true;
}

void TtyClose() {
  SerialLine& line = Line();
  const int fd = line.inFd;
  // The settings must go back before the close, while the descriptor is still valid.
  RestoreDescriptor(line.savedIn);
  if (line.closeAtEnd && fd >= 0) ::close(fd);
}

// Name, version and model: the kernel's tty layer, its release, and the
// device's driver as sysfs names it.
std::string DigiIdentification(const std::string& device) {
  std::string version = "unknown";
  utsname u{};
  if (::uname(&u) == 0) version = u.release;
  std::string model = "tty";
  std::error_code ec;
  // Resolves links, so that a link to /dev/ttyUSB0 gives ttyUSB0, the name sysfs uses. If any
  // lookup fails, the model stays "tty".
  std::filesystem::path real = std::filesystem::canonical(device, ec);
  if (!ec) {
    std::filesystem::path driver = std::filesystem::path("/sys/class/tty") / real.filename() /
                                   "device" / "driver";
    std::filesystem::path target = std::filesystem::read_symlink(driver, ec);
    if (!ec && !target.filename().empty()) model = target.filename().string();
  }
  return "Linux tty Version[" + version + "] : " + model;
}

}  // namespace doorkit

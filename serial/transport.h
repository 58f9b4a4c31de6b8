// SPDX-License-Identifier: MIT
// The serial transport: one set of line operations over the drivers.
//   internal  - a serial tty device through termios (COM1-COM4 are
//               /dev/ttyS0-/dev/ttyS3 unless mapped to another device;
//               further ports up to COM64 only on a mapped device)
//   FOSSIL    - the line the BBS hands the door on standard input and output
//   DigiBoard - like internal, port n on /dev/ttyD(n-1) or the mapped device
//   socket    - an inherited TCP socket (DOOR32.SYS comm type 2), with telnet
//   handle    - an inherited, already open serial descriptor (comm type 1)
// Port numbers are 1-based. Only used when the session is not local.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace doorkit {

// Driver selection. The FOSSIL and DigiBoard selections give an
// identification text.
std::string SerialUseFossil();
std::string SerialUseDigi();
void SerialUseInternal();
void SerialUseSocket(int fd);   // telnet on an inherited socket
void SerialUseHandle(int fd);   // an inherited serial descriptor

// The port table of the internal driver: base address and interrupt line of
// COM1-COM4 (kept for the control file's PORTn keywords; Linux reaches the
// ports through their devices).
void SerialGetPortTable(std::uint16_t base[4], std::uint8_t irq[4]);
void SerialSetPortTable(const std::uint16_t base[4], const std::uint8_t irq[4]);
// The ports the internal and DigiBoard drivers number: COM1 to COM64.
inline constexpr int kSerialPorts = 64;
// The device COMn (1-64) uses; an empty path restores the default.
void SerialSetPortDevice(int port, std::string_view path);
std::string SerialPortDevice(int port);

// XFOSSIL: the BBS has set the line up; it is used as it was left.
void SerialSetExternalFossil(bool external);
bool SerialExternalFossil();
// The caller's terminal speaks UTF-8: CP437 out as UTF-8, UTF-8 in as CP437.
void SerialSetUtf8(bool utf8);

bool SerialOpen(int port);  // sets and returns the open result
// Returns what the last SerialOpen returned.
bool SerialOpenResult();
// 8N1 at the rate asked for, exactly where the device takes it, else at the
// nearest standard rate; the DigiBoard driver keeps its rate.
void SerialSetSpeed(std::int32_t bps);
// Sends a byte, or bytes, to the caller: queued in the transmit ring (see
// below for when they go out).
void SerialSendByte(std::uint8_t byte);
void SerialSendBytes(std::string_view bytes);  // the same as SendByte for each, in order
// Returns true when a received byte is there to take (never waits); a
// look reads on past bytes that hold no key, such as telnet commands.
bool SerialByteReady();
// Returns the next received byte, 0 when there is none (never waits).
std::uint8_t SerialReadByte();
// Returns true while the caller is there: the modem's carrier, the socket
// or the board's line still connected, and no hang-up signal. Checked at
// most every so often; a lost carrier is looked at again each time.
bool SerialCarrier();
// At the end: what is queued goes as the line takes it, then the door waits
// until the line has passed it on (platform's descriptor tells: a serial
// port sent, a socket acknowledged, a pipe read; a pseudo-terminal is given
// half a second after its last bytes). At once after a hang-up; at most 5
// seconds in all.
void SerialDrain();
// Closes the line: a serial device is closed; a descriptor the board
// handed over (DOOR32.SYS, the board's standard input and output) stays
// open, put back in the mode it had (an XFOSSIL line as it is).
void SerialClose(int port);

// The descriptor a wait can poll for received bytes and hang-up; -1 when none.
int SerialPollFd();
// A wait has just found that descriptor offering bytes with no hang-up or
// error: where that poll tells the carrier, it stands as a carrier check.
void SerialPollFdOffered();
// What is sent waits in the transmit ring and goes to the line in one write
// when the program is about to wait for anything (an open line adds itself to
// the before-wait hooks), when the ring is full, at a carrier check and at
// the drain. Bytes still pending after that go on the moment the line takes
// them again, whatever wait is running (the line is one of the wait
// sources of platform/wait_sources.h).
bool SerialOutputPending();
// A write that finds more queued than the ring holds waits for the line to
// take it. While it waits, this runs whenever the wait wakes (a key at the
// sysop's keyboard, a signal, the next second): the door serves its sysop
// there as in the key wait. It returns whether the write goes on waiting;
// false (a notice written from inside the hook, say) leaves the bytes queued
// up to a bound, for the line to take later and the drain at the end. Without
// a hook, a request to end or a hang-up ends the wait and drops the bytes.
// A line that takes not one byte for a minute is taken for gone.
using SerialStallHook = bool (*)();
void SetSerialStallHook(SerialStallHook hook);
// Raw bytes the line has given since it opened, whether or not they became
// bytes for the door (telnet commands, undecodable UTF-8).
std::uint64_t SerialBytesReceived();

// A cursor-position request has gone out: the first answer to it
// (ESC [ row ; column R) is taken out of the input whenever it comes, and
// never reaches the door as keys.
void SerialExpectPositionReport();
bool SerialPositionReported();  // that answer has come since the request
// It came ahead of every other byte read with it (bytes behind it are keys).
bool SerialPositionReportedFirst();
// Received bytes that may begin the answer are held back until the rest
// comes or a short time passes (50 ms); SerialInputDeadlineMs is that moment
// in MonotonicMs(), when the rounds must look at the line again.
bool SerialInputHeld();
std::int64_t SerialInputDeadlineMs();
// Bytes the transport has read from the line that the door has not taken
// yet, or holds back (as above): a look finds them without a wait.
bool SerialInputBuffered();

}  // namespace doorkit

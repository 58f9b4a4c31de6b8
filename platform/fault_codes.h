// SPDX-License-Identifier: MIT
// The codes a program on the kit ends with when it does not end in order:
// the fault codes the file operations return and RaiseFault ends the
// program with, and the exit codes of the other unusual ends. ERROR.LOG
// names each (door/error_log.h).
#pragma once

#include <cstdint>

namespace doorkit {

// A fault's code is the program's exit code. The ranges are named in
// ERROR.LOG: 1 to 99 the system's (DOS ERROR), 100 to 149 a file's input
// and output (I/O ERROR), 150 to 199 a device's (CRITICAL ERROR), 200 to
// 249 the program's own (FATAL ERROR).
enum FaultCode : std::int16_t {
  FaultFileNotFound = 2,
  FaultPathNotFound = 3,  // a directory on the way is missing, or the path is too long
  FaultTooManyOpenFiles = 4,
  FaultAccessDenied = 5,  // also a file that is not a regular file, or a write refused
  FaultBadFileHandle = 6,
  FaultBadFileAccessCode = 12,
  FaultBadDriveNumber = 15,
  FaultCannotRemoveCurrentDir = 16,
  FaultCannotRenameAcrossDrives = 17,
  FaultReadError = 100,  // a read past the end of a file or of the input too
  FaultWriteError = 101,  // a full disk, a file-size limit
  FaultFileNotAssigned = 102,
  FaultFileNotOpen = 103,
  FaultFileNotOpenForInput = 104,
  FaultFileNotOpenForOutput = 105,
  FaultBadNumericFormat = 106,
  FaultDiskWriteProtected = 150,
  FaultUnknownUnit = 151,
  FaultDriveNotReady = 152,
  FaultUnknownCommand = 153,
  FaultCrcError = 154,
  FaultBadRequestLength = 155,
  FaultSeekError = 156,
  FaultUnknownMediaType = 157,
  FaultSectorNotFound = 158,
  FaultPrinterOutOfPaper = 159,
  FaultDeviceWriteFault = 160,  // a device's write failed (EIO)
  FaultDeviceReadFault = 161,   // a device's read failed (EIO)
  FaultHardwareFailure = 162,
  FaultDivisionByZero = 200,
  FaultRangeCheck = 201,
  FaultStackOverflow = 202,
  FaultHeapOverflow = 203,
  FaultBadPointer = 204,
  FaultFloatOverflow = 205,
  FaultFloatUnderflow = 206,
  FaultBadFloatOperation = 207,
};

// Returns the text ERROR.LOG gives a fault code ("Disk write error"), or
// nullptr for a code the list does not hold.
const char* FaultCodeText(int code);

// The exit codes of ends that are not faults: every orderly end is
// ExitNormal; Ctrl-C at the sysop's keyboard (Ctrl-Break) ends the program
// with ExitCtrlBreak. The others are the reasons ERROR.LOG names for an
// exit code a door stops with; ExitInactivity is also what it names for
// an orderly end by the inactivity time-out.
enum ExitCode : std::int16_t {
  ExitNormal = 0,
  ExitCarrierLost = 1,
  ExitTimeLimit = 2,
  ExitInactivity = 3,
  ExitNoDorinfo = 4,
  ExitNoExitInfo = 5,
  ExitDirectoryError = 6,
  ExitCtsTimeout = 7,
  ExitForcedBySemaphore = 8,
  ExitNoDoorSys = 9,
  ExitCtrlBreak = 255,
};

}  // namespace doorkit

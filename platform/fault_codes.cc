// SPDX-License-Identifier: MIT
#include "doorkit/platform/fault_codes.h"

namespace doorkit {

// Turns a numeric fault code into fixed English text through one switch. The parameter is a plain
// int, so an exit status can be passed as it is, and a number without a case yields nullptr, which
// a caller must test for before using the result as a string. The texts are string literals: they
// live as long as the program and are never freed. The number alone does not tell a fault from an
// ExitCode: 2 gives "File not found" although ExitTimeLimit is 2 as well.
const char* FaultCodeText(int code) {
  switch (code) {
    case FaultFileNotFound: return "File not found";
    case FaultPathNotFound: return "Path not found";
    case FaultTooManyOpenFiles: return "Too many open files";
    case FaultAccessDenied: return "File access denied";
    case FaultBadFileHandle: return "Bad file handle";
    case FaultBadFileAccessCode: return "Bad file access code";
    case FaultBadDriveNumber: return "Bad drive number";
    case FaultCannotRemoveCurrentDir: return "Can't remove current dir";
    case FaultCannotRenameAcrossDrives: return "Can't rename across drives";
    // IoErrorCode falls back to this code for reads, but a read failing with EIO gets
    // FaultDeviceReadFault instead.
    case FaultReadError: return "Disk read error, read past eof on Typed File";
    case FaultWriteError: return "Disk write error";
    case FaultFileNotAssigned: return "File not assigned";
    case FaultFileNotOpen: return "File not open";
    case FaultFileNotOpenForInput: return "File not open for input";
    case FaultFileNotOpenForOutput: return "File not open for output";
    case FaultBadNumericFormat: return "Bad numeric format";
    case FaultDiskWriteProtected: return "Disk is write-protected";
    case FaultUnknownUnit: return "Unknown diskette unit";
    case FaultDriveNotReady: return "Drive not ready";
    case FaultUnknownCommand: return "Unknown command";
    case FaultCrcError: return "CRC error in data";
    case FaultBadRequestLength: return "Bad drive request structure length";
    case FaultSeekError: return "Disk seek error";
    case FaultUnknownMediaType: return "Unknown diskette type";
    case FaultSectorNotFound: return "Sector not found";
    case FaultPrinterOutOfPaper: return "Printer out of paper";
    case FaultDeviceWriteFault: return "Device write fault";
    case FaultDeviceReadFault: return "Device read fault";
    case FaultHardwareFailure: return "Hardware failure";
    case FaultDivisionByZero: return "Division by zero";
    case FaultRangeCheck: return "Range check";
    case FaultStackOverflow: return "Stack overflow";
    case FaultHeapOverflow: return "Heap overflow (Not enough memory to run)";
    case FaultBadPointer: return "Bad pointer operation";
    case FaultFloatOverflow: return "Floating point overflow";
    case FaultFloatUnderflow: return "Floating point underflow";
    case FaultBadFloatOperation: return "Bad floating point operation";
    // The gaps between the ranges end here too, such as 0, 107 or 199. A new enumerator without a
    // case also does.
    default: return nullptr;
  }
}

}  // namespace doorkit

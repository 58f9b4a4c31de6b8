// SPDX-License-Identifier: MIT
// How a failed or refused file operation is told: the run-time layer's
// error code of an errno value, and the note saying why a file was refused
// when the code alone does not tell. Shared by the file layer, the program
// stop and the error log.
#pragma once

#include <string>

#include "doorkit/platform/fault_codes.h"

namespace doorkit {

// Maps an errno value to its fault code (platform/fault_codes.h). forWrite
// picks FaultWriteError for errors that only a write can have (full disk);
// reads of a short file are FaultReadError.
int IoErrorCode(int err, bool forWrite = false);

// The same for a failed open of path: a missing directory on the way is
// FaultPathNotFound, a missing file in an existing directory FaultFileNotFound.
int OpenErrorCode(const std::string& path, int err, bool forWrite = false);

// Why the last refused file operation was refused, when its error code alone
// does not tell the sysop (a text file that is not a file, a file whose owner
// cannot be kept); empty when there is nothing to tell. Taking it clears it.
std::string TakeFileRefusal();
// Sets the refusal note (the file layer's own operations set it).
void NoteFileRefusal(std::string text);

}  // namespace doorkit

// The drop file that tells the door who the caller is.
#pragma once

#include <string_view>

void ReadDropFile();
[[noreturn]] void DoorFatalError(std::string_view text);

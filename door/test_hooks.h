// SPDX-License-Identifier: MIT
// The door layer's hooks for tests, kept out of the installed headers.
#pragma once

namespace doorkit {

// The local ANSI interpreter back to its start values (the current ANSI
// foreground and the saved position included).
void ResetLocalAnsiForTests();
// The caller's keys: nothing decoded or unfinished.
void ResetCallerKeysForTests();

}  // namespace doorkit

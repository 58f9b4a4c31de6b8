// SPDX-License-Identifier: MIT
// The serial transport's hook for tests, kept out of the installed headers.
#pragma once

namespace doorkit {

// Back to the state at program load: no line, no driver but the default.
void ResetSerialForTests();

}  // namespace doorkit

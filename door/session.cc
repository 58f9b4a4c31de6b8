// SPDX-License-Identifier: MIT
#include "doorkit/door/session.h"

namespace doorkit {

DoorSession Door;

}  // namespace doorkit

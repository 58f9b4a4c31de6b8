// SPDX-License-Identifier: MIT
#include "shop/module_state.h"

using namespace doorkit;

ModuleState Module;

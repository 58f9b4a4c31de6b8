#include "shop/module_state.h"

using namespace doorkit;

ModuleState Module;

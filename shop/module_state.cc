/*
 * Defines the single state object that the shop's code shares.
 */
#include "shop/module_state.h"

ModuleState Module;

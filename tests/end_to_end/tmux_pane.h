// SPDX-License-Identifier: MIT
// The tmux pane the end-to-end tests drive (support/tmux.h), by its name here.
#pragma once

#include "support/tmux.h"

using support::TmuxPane;

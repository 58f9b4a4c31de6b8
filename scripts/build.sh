#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures and builds into build/ (or $BUILD_DIR). Arguments go to the
# configure step (-DZEZERAD_TESTS=OFF, ...); BUILD_TARGETS names the targets to
# build instead of all of them.
#
#   bash scripts/build.sh
#   BUILD_TARGETS="ZEZERAD make_sample_kesh" bash scripts/build.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
targets=()
for t in ${BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$BUILD_DIR" -j "$(nproc)" "${targets[@]}"

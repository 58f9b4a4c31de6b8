#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything and runs every test: the g++ build (build/, warnings as
# errors) with the whole suite, then the clang build (build-clang/) with the
# whole suite under the sanitizers and every fuzz harness for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
BUILD_DIR=${BUILD_DIR:-build}
bash scripts/build.sh -DZEZERAD_WERROR=ON
(cd "$BUILD_DIR" && ctest --output-on-failure -j "$(nproc)")
bash "$repo/scripts/sanitize.sh"
bash "$repo/scripts/fuzz.sh"

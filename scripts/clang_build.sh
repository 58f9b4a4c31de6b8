#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures the clang build in build-clang/ (or $CLANG_BUILD_DIR): clang++,
# warnings as errors, AddressSanitizer and UndefinedBehaviorSanitizer, the
# whole program instrumented for the fuzzer's coverage, the fuzz harnesses as
# libFuzzer programs, no benchmarks. scripts/sanitize.sh runs the test suite
# there and scripts/fuzz.sh the harnesses, so CI compiles the clang build once.
# Prints the build directory.
#
#   build=$(bash scripts/clang_build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
ZEZERAD_CLANG=1 bash scripts/deps.sh >&2
build=${CLANG_BUILD_DIR:-build-clang}
# -O1 keeps the sanitizers' reports exact and the tests quick; line tables
# only give every report its file and line at a fraction of the build time.
cov="-fsanitize=fuzzer-no-link"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DCMAKE_C_FLAGS="$cov" -DCMAKE_CXX_FLAGS="$cov" \
  -DZEZERAD_WERROR=ON -DZEZERAD_SANITIZE=ON -DZEZERAD_FUZZ=ON -DZEZERAD_BENCH=OFF >/dev/null
echo "$build"

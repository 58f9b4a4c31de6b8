#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything with clang, warnings as errors, AddressSanitizer and
# UndefinedBehaviorSanitizer in the clang build (build-clang/, see
# scripts/clang_build.sh) and runs the whole test suite there; then replays
# every fuzz seed corpus through its harness. Any sanitizer report fails the
# run. With scripts/build.sh's g++ build this is the second compiler CI uses.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=$(bash scripts/clang_build.sh)
case $build in /*) ;; *) build=$repo/$build ;; esac
jobs=$(nproc)
cmake --build "$build" -j "$jobs" >"$build/sanitize-build.log" 2>&1 || {
  tail -n 60 "$build/sanitize-build.log"
  echo "sanitize: build failed (log: $build/sanitize-build.log)" >&2
  exit 1
}

# The terminal library keeps its allocations until the process ends; those
# are the only leaks allowed.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/sanitize.supp:print_suppressions=0}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

(cd "$build" && ctest --output-on-failure -j "$jobs")

# Each harness runs its seed corpus once (-runs=0: no new inputs), in a
# scratch directory for the files the harnesses write.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zz-replay.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
for src in fuzz/*_fuzz.cc; do
  n=$(basename "$src" .cc)
  corpus="fuzz/corpus/${n%_fuzz}"
  [ -d "$corpus" ] || continue
  (cd "$scratch" && TMPDIR=$scratch "$build/fuzz/$n" -runs=0 -artifact_prefix="$scratch/" "$repo/$corpus") \
    >"$build/replay-$n.log" 2>&1 || {
    tail -n 30 "$build/replay-$n.log" >&2
    echo "sanitize: $n failed on its seed corpus (log: $build/replay-$n.log)" >&2
    exit 1
  }
done
echo "sanitize: the test suite and the fuzz corpora clean under clang, ASan and UBSan"

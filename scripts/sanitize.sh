#!/usr/bin/env bash
# Builds the unit tests and the ZEZERAD binary with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ and runs the whole test suite
# there; then replays every fuzz seed corpus through its harness (built as a
# plain replaying program). Any sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

build=${ASAN_BUILD_DIR:-build-asan}
jobs=$(nproc)
# Unoptimised with line tables only: the sanitizers' reports keep their file
# and line, and the build takes less than half the time of an optimised one.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  -DZEZERAD_SANITIZE=ON -DZEZERAD_FUZZ=ON -DZEZERAD_BENCH=OFF >/dev/null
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

for src in fuzz/*_fuzz.cc; do
  n=$(basename "$src" .cc)
  corpus="fuzz/corpus/${n%_fuzz}"
  [ -d "$corpus" ] || continue
  "$build/fuzz/$n" "$corpus" >/dev/null
done
echo "sanitize: unit tests and fuzz corpora clean under ASan and UBSan"

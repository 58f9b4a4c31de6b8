#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz harnesses (fuzz/*_fuzz.cc) with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer in the clang build
# (build-clang/, see scripts/clang_build.sh), runs each for
# a bounded time from its seed corpus and fails on any crash, leak, timeout or
# undefined behaviour. Prints the executions of each harness.
#
#   ZEZERAD_FUZZ_SECONDS=60 bash scripts/fuzz.sh          # longer runs
#   bash scripts/fuzz.sh drop_door_sys module_list          # only these harnesses
#
# A failing input is kept as build-clang/artifacts/<harness>-crash-<sha>;
# replay it with build-clang/fuzz/<harness>_fuzz <file>.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${ZEZERAD_FUZZ_SECONDS:-5}
jobs=$(nproc)

if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for src in fuzz/*_fuzz.cc; do
    n=$(basename "$src" .cc)
    names+=("${n%_fuzz}")
  done
fi

repo=$PWD
build=$(bash scripts/clang_build.sh)
case $build in /*) ;; *) build=$repo/$build ;; esac
targets=()
for n in "${names[@]}"; do targets+=("${n}_fuzz"); done
cmake --build "$build" -j "$jobs" --target "${targets[@]}" >"$build/fuzz-build.log" 2>&1 || {
  tail -n 60 "$build/fuzz-build.log"
  echo "fuzz: build failed (log: $build/fuzz-build.log)" >&2
  exit 1
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# The harnesses write their inputs as files in a scratch directory of this
# run (memory-backed where possible: the file writers flush to disk), removed
# at the end even when a harness crashed before it could clean up.
base=${TMPDIR:-/tmp}
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; fi
scratch=$(mktemp -d "$base/zz-fuzz-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch
mkdir -p "$build/artifacts" "$build/corpus" "$build/logs"
failed=()
total=0
printf '%-22s %12s %10s  %s\n' harness executions exec/s result
for n in "${names[@]}"; do
  bin="$build/fuzz/${n}_fuzz"
  work="$build/corpus/$n"
  seeds="fuzz/corpus/$n"
  log="$build/logs/$n.log"
  mkdir -p "$work"
  [ -d "$seeds" ] || seeds=
  set +e
  # From the scratch directory: what the code under test writes into the
  # current directory (ERROR.LOG) stays out of the source tree.
  (cd "$scratch" && "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$n-" "$work" ${seeds:+"$repo/$seeds"}) \
    >"$log" 2>&1
  rc=$?
  set -e
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  runs=${runs:-0}
  total=$((total + runs))
  if [ $rc -eq 0 ]; then
    result=ok
  else
    result="FAILED (exit $rc, log $log)"
    failed+=("$n")
  fi
  printf '%-22s %12s %10s  %s\n' "$n" "$runs" "${speed:-0}" "$result"
done
echo "fuzz: ${#names[@]} harnesses, ${seconds} s each, $total executions in all"
if [ ${#failed[@]} -gt 0 ]; then
  for n in "${failed[@]}"; do
    echo "---- $n" >&2
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written|deadly signal|leak' "$build/logs/$n.log" | head -n 20 >&2 || true
  done
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi

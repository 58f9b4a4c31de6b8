#!/usr/bin/env bash
# Prints every figure of docs/performance.md with its limit, each measured in
# this run against its reference program where it has one. Builds into
# build-bench/ (optimised as the sysop's build is). Takes about a minute.
#
#   bash scripts/bench.sh
#   ZZ_BENCH_IDLE_SECONDS=30 ZZ_BENCH_KEYS=1000 bash scripts/bench.sh   # longer runs
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

build=${BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEZERAD_BENCH=ON -DZEZERAD_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target ZEZERAD make_sample_kesh zz_bench zz_bench_driver ref_echo ref_print ref_tick \
  >"$build/bench-build.log" 2>&1 || {
  tail -n 40 "$build/bench-build.log"
  echo "bench: build failed (log: $build/bench-build.log)" >&2
  exit 1
}

out="$build/bench-figures.txt"
: >"$out"
echo "bench: in-process benchmarks (Google Benchmark)" >&2
"$build/bench/zz_bench" --benchmark_format=csv --benchmark_min_time=1 --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true 2>/dev/null |
  awk -F, '/_median"/ { gsub(/"/, "", $1); sub(/_median$/, "", $1); sub(/\/real_time$/, "", $1); printf "figure %s_MBps %.4f MB/s\n", $1, $6 / 1e6 }' >>"$out"
echo "bench: idle door, key echo and memory of a remote visit (about $(( 2 * ${ZZ_BENCH_IDLE_SECONDS:-10} + 15 )) s)" >&2
"$build/bench/zz_bench_driver" visit "$build/ZEZERAD" "$build/bench/ref_echo" "$build/bench/ref_tick" >>"$out"
echo "bench: start of a local session" >&2
"$build/bench/zz_bench_driver" start "$build/ZEZERAD" "$build/bench/ref_print" >>"$out"
"$build/bench/zz_bench_driver" banner "$build/ZEZERAD" >>"$out"

v() { awk -v k="$1" '$1 == "figure" && $2 == k { print $3; found = 1 } END { if (!found) print "nan" }' "$out"; }
# check VALUE OP LIMIT -> met / MISSED
check() { awk -v a="$1" -v op="$2" -v b="$3" 'BEGIN {
  if (a == "nan") { print "n/a"; exit }
  ok = (op == "<=") ? (a + 0 <= b + 0) : (a + 0 >= b + 0); print ok ? "met" : "MISSED" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 == 0) print "nan"; else printf "%.3f", a / b }'; }

cpu=$(v idle_cpu_percent)
wake=$(v idle_wakeups_per_s)
p50=$(v echo_p50_ms); p99=$(v echo_p99_ms); rp50=$(v ref_echo_p50_ms); rp99=$(v ref_echo_p99_ms)
echo_ratio=$(ratio "$p99" "$rp99")
dw=$(v BM_DoorWrite_Line_MBps); dwoff=$(v BM_DoorWrite_LineLocalScreenOff_MBps); raw=$(v BM_RawWrite_Line_MBps)
dw_ratio=$(ratio "$dw" "$raw")
ansi=$(v BM_LocalWriteAnsi_ShopScreen_MBps); plain=$(v BM_LocalWriteAnsi_PlainText_MBps)
start=$(v start_local_ms); rstart=$(v ref_start_ms); start_less=$(v start_local_less_ref_ms)
rss=$(v peak_rss_mib)

echo
echo "ZEZERAD performance, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
printf '%-58s %-34s %-12s %s\n' figure measured target result
printf '%-58s %-34s %-12s %s\n' "CPU of a door idling at the menu (remote, pty)" "$cpu % of a core" "<= 0.05 %" "$(check "$cpu" "<=" 0.05)"
printf '%-58s %-34s %-12s %s\n' "  a bare 100 ms poll loop on the same kind of line" "$(v ref_tick_cpu_percent) % of a core" "-" "-"
printf '%-58s %-34s %-12s %s\n' "wakeups a second while idle (voluntary switches)" "$wake /s" "<= 12 /s" "$(check "$wake" "<=" 12)"
printf '%-58s %-34s %-12s %s\n' "  the bare 100 ms poll loop" "$(v ref_tick_wakeups_per_s) /s" "-" "-"
printf '%-58s %-34s %-12s %s\n' "key to echo p50 (door / trivial echo)" "$p50 ms / $rp50 ms" "-" "-"
printf '%-58s %-34s %-12s %s\n' "key to echo p99 (door / trivial echo)" "$p99 ms / $rp99 ms = ${echo_ratio}x" "<= 1.2x" "$(check "$echo_ratio" "<=" 1.2)"
printf '%-58s %-34s %-12s %s\n' "DoorWrite to the line (door / raw write loop)" "$dw / $raw MB/s = $dw_ratio" ">= 0.5" "$(check "$dw_ratio" ">=" 0.5)"
printf '%-58s %-34s %-12s %s\n' "  the same with the local screen off" "$dwoff MB/s" "-" "-"
printf '%-58s %-34s %-12s %s\n' "LocalWriteAnsi on the screen model (shop screens)" "$ansi MB/s" ">= 50 MB/s" "$(check "$ansi" ">=" 50)"
printf '%-58s %-34s %-12s %s\n' "  plain text" "$plain MB/s" "-" "-"
printf '%-58s %-34s %-12s %s\n' "start to the first byte of the shop, local, less the ref" "$start - $rstart = $start_less ms" "<= 20 ms" "$(check "$start_less" "<=" 20)"
printf '%-58s %-34s %-12s %s\n' "peak resident memory of a visit" "$rss MiB" "<= 8 MiB" "$(check "$rss" "<=" 8)"
echo
echo "Fixed waits the program keeps (reported apart, never cut):"
printf '%-58s %-34s %s\n' "remote start to the approach (holds the RIP query)" "$(v start_to_approach_remote_ms) ms" ">= 222 + 667 x 2 ms"
printf '%-58s %-34s %s\n' "kick to the end of the program (holds the relock)" "$(v kick_to_exit_ms) ms" ">= 9 x 50 ms"
printf '%-58s %-34s %s\n' "the banner (no arguments)" "$(v banner_ms) ms" ">= 1000 ms"
echo
echo "raw figures: $out"

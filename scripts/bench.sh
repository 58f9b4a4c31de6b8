#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints every figure of docs/performance.md with its limit: the median of
# several runs (five unless ZZ_BENCH_RUNS says otherwise) with the lowest and
# highest, each ratio taken within one run against its reference program.
# "met" means the median meets the limit. Builds into build-bench/
# (optimised as the sysop's build is). Takes about three minutes a run (five
# with an earlier build); the system calls a key need strace,
# which scripts/deps.sh installs for it.
#
#   bash scripts/bench.sh
#   ZZ_BENCH_RUNS=7 ZZ_BENCH_IDLE_SECONDS=30 ZZ_BENCH_KEYS=1000 bash scripts/bench.sh   # longer runs
#   ZZ_BENCH_NODES="16 64 256" bash scripts/bench.sh   # many nodes at once too (minutes)
#   ZZ_BENCH_BASELINE=492acc5 bash scripts/bench.sh    # an earlier build's visits in the same runs
#   ZZ_BENCH_JOBS=6 bash scripts/bench.sh              # build with 6 jobs (default: every core)
#
# ZZ_BENCH_BASELINE names a commit (built from it into build-bench/) or a
# ZEZERAD binary with tools/make_sample_kesh beside it; its visits are
# measured between this build's, and the BBS case's ratios are then held
# against the earlier build's of the same runs instead of the recorded ones.
set -euo pipefail
cd "$(dirname "$0")/.."
ZEZERAD_BENCH=1 bash scripts/deps.sh

build=${BENCH_BUILD_DIR:-build-bench}
jobs=${ZZ_BENCH_JOBS:-$(nproc)}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEZERAD_BENCH=ON -DZEZERAD_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target ZEZERAD make_sample_kesh zz_bench zz_bench_driver zz_bench_nodes ref_echo ref_print ref_tick \
  >"$build/bench-build.log" 2>&1 || {
  tail -n 40 "$build/bench-build.log"
  echo "bench: build failed (log: $build/bench-build.log)" >&2
  exit 1
}

# The earlier build, when one is asked for.
baseline=
if [ -n "${ZZ_BENCH_BASELINE:-}" ]; then
  if [ -f "$ZZ_BENCH_BASELINE" ] && [ -x "$ZZ_BENCH_BASELINE" ]; then
    baseline=$ZZ_BENCH_BASELINE
  else
    rev=$(git rev-parse --verify "${ZZ_BENCH_BASELINE}^{commit}")
    base_src="$build/baseline-$rev"
    if [ ! -x "$base_src/build/ZEZERAD" ]; then
      echo "bench: building the earlier build, $rev" >&2
      rm -rf "$base_src"
      mkdir -p "$base_src"
      git archive "$rev" | tar -x -C "$base_src"
      { cmake -S "$base_src" -B "$base_src/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEZERAD_TESTS=OFF \
          -DZEZERAD_BENCH=OFF -DZEZERAD_SANITIZE=OFF &&
        cmake --build "$base_src/build" -j "$jobs" --target ZEZERAD make_sample_kesh; } >"$build/baseline-build.log" 2>&1 || {
        tail -n 40 "$build/baseline-build.log"
        echo "bench: the earlier build failed (log: $build/baseline-build.log)" >&2
        exit 1
      }
    fi
    baseline="$base_src/build/ZEZERAD"
  fi
fi

runs=${ZZ_BENCH_RUNS:-5}
out="$build/bench-figures.txt"
: >"$out"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for run in $(seq 1 "$runs"); do
  echo "bench: run $run of $runs" >&2
  echo "bench:   in-process benchmarks (Google Benchmark)" >&2
  "$build/bench/zz_bench" --benchmark_format=csv --benchmark_min_time=1 --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true 2>/dev/null |
    awk -F, '/_median"/ { gsub(/"/, "", $1); sub(/_median$/, "", $1); sub(/\/real_time$/, "", $1); printf "figure %s_MBps %.4f MB/s\n", $1, $6 / 1e6 }' >>"$out"
  echo "bench:   idle door, key echo with and without the sysop's view, system calls a key (about $(( (${ZZ_BENCH_IDLE_SECONDS:-10} * 2 + 13) * 2 )) s${baseline:+, twice that with the earlier build})" >&2
  # shellcheck disable=SC2086
  "$build/bench/zz_bench_driver" visit "$build/ZEZERAD" "$build/bench/ref_echo" "$build/bench/ref_tick" $baseline >>"$out"
  echo "bench:   start of a local session and of remote ones" >&2
  "$build/bench/zz_bench_driver" start "$build/ZEZERAD" "$build/bench/ref_print" >>"$out"
  "$build/bench/zz_bench_driver" banner "$build/ZEZERAD" >>"$out"
  echo "bench:   a key behind 4 MiB of telnet NOPs on a DOOR32 socket" >&2
  "$build/bench/zz_bench_driver" flood "$build/ZEZERAD" >>"$out"
  echo "bench:   the write-back after a hang-up, SIGHUP and SIGTERM" >&2
  "$build/bench/zz_bench_nodes" writeback "$build/ZEZERAD" "$build/tools/make_sample_kesh" >>"$out"
done
if [ -n "${ZZ_BENCH_NODES:-}" ]; then
  echo "bench: ${ZZ_BENCH_NODES} nodes at once, three runs each" >&2
  # shellcheck disable=SC2086
  "$build/bench/zz_bench_nodes" scale "$build/ZEZERAD" "$build/tools/make_sample_kesh" $ZZ_BENCH_NODES >>"$out"
fi
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# The median of a figure over the runs, and its spread (lowest to highest).
v() { awk -v k="$1" '$1 == "figure" && $2 == k { x[n++] = $3 } END {
  if (!n) { print "nan"; exit }
  for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (x[j] < x[i]) { t = x[i]; x[i] = x[j]; x[j] = t }
  if (n % 2) m = x[(n - 1) / 2]; else m = (x[n / 2 - 1] + x[n / 2]) / 2
  printf "%.4g\n", m }' "$out"; }
spread() { awk -v k="$1" '$1 == "figure" && $2 == k { if (!n || $3 < lo) lo = $3; if (!n || $3 > hi) hi = $3; n++ } END {
  if (!n) print "-"; else printf "%.4g-%.4g\n", lo, hi }' "$out"; }
# The median over the runs of a ratio of two figures taken in the same run.
vratio() { awk -v a="$1" -v b="$2" '$1 == "figure" && $2 == a { x[na++] = $3 } $1 == "figure" && $2 == b { y[nb++] = $3 } END {
  n = na < nb ? na : nb; if (!n) { print "nan"; exit }
  for (i = 0; i < n; i++) r[i] = y[i] == 0 ? 0 : x[i] / y[i]
  for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (r[j] < r[i]) { t = r[i]; r[i] = r[j]; r[j] = t }
  if (n % 2) m = r[(n - 1) / 2]; else m = (r[n / 2 - 1] + r[n / 2]) / 2
  printf "%.3f (%.3f-%.3f)\n", m, r[0], r[n - 1] }' "$out"; }
# check VALUE OP LIMIT -> met / MISSED (the value is the median)
check() { awk -v a="${1%% *}" -v op="$2" -v b="$3" 'BEGIN {
  if (a == "nan") { print "n/a"; exit }
  ok = (op == "<=") ? (a + 0 <= b + 0) : (a + 0 >= b + 0); print ok ? "met" : "MISSED" }'; }
m() { echo "$(v "$1") ($(spread "$1"))"; }

echo_ratio=$(vratio echo_p99_ms ref_echo_p99_ms)
bbs_ratio=$(vratio bbs_echo_p99_ms bbs_ref_echo_p99_ms)
dw_ratio=$(vratio BM_DoorWrite_Line_MBps BM_RawWrite_Line_MBps)
flood_ratio=$(vratio flood_cpu_ms flood_ref_read_decode_cpu_ms)

echo
echo "ZEZERAD performance, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
echo "medians of $runs runs (lowest-highest); load average before: $load_before, after: $load_after"
f='%-62s %-44s %-10s %s\n'
printf "$f" figure measured target result
printf "$f" "CPU of a door idling at the menu (remote, pty)" "$(m idle_cpu_percent) %" "<= 0.05 %" "$(check "$(v idle_cpu_percent)" "<=" 0.05)"
printf "$f" "  a bare 100 ms poll loop on the same kind of line" "$(m ref_tick_cpu_percent) %" "-" "-"
printf "$f" "wakeups a second while idle (voluntary switches)" "$(m idle_wakeups_per_s) /s" "<= 12 /s" "$(check "$(v idle_wakeups_per_s)" "<=" 12)"
printf "$f" "  the bare 100 ms poll loop" "$(m ref_tick_wakeups_per_s) /s" "-" "-"
printf "$f" "bulk DoorWrite, 80-byte pieces: door / raw write() loop" "${dw_ratio}" ">= 1.5" "$(check "$dw_ratio" ">=" 1.5)"
printf "$f" "  door / raw write() loop" "$(m BM_DoorWrite_Line_MBps) / $(m BM_RawWrite_Line_MBps) MB/s" "-" "-"
printf "$f" "  the door with the local screen off" "$(m BM_DoorWrite_LineLocalScreenOff_MBps) MB/s" "-" "-"
printf "$f" "LocalWriteAnsi on the screen model (shop screens)" "$(m BM_LocalWriteAnsi_ShopScreen_MBps) MB/s" ">= 50 MB/s" "$(check "$(v BM_LocalWriteAnsi_ShopScreen_MBps)" ">=" 50)"
printf "$f" "  plain text" "$(m BM_LocalWriteAnsi_PlainText_MBps) MB/s" "-" "-"
printf "$f" "start to the first screen, remote, terminal answers position" "$(m start_remote_answering_ms) ms" "<= 100 ms" "$(check "$(v start_remote_answering_ms)" "<=" 100)"
printf "$f" "start to the first byte of the shop, local, less the ref" "$(m start_local_less_ref_ms) ms" "<= 20 ms" "$(check "$(v start_local_less_ref_ms)" "<=" 20)"
printf "$f" "key behind 4 MiB of telnet NOPs: arrival to the answer" "$(m flood_key_ms) ms" "<= 1000 ms" "$(check "$(v flood_key_ms)" "<=" 1000)"
printf "$f" "CPU during the flood: door / reading and decoding the bytes" "${flood_ratio}" "<= 1.0" "$(check "$flood_ratio" "<=" 1.0)"
printf "$f" "  door / read+decode loop / bare read loop" "$(m flood_cpu_ms) / $(m flood_ref_read_decode_cpu_ms) / $(m flood_ref_read_cpu_ms) ms" "-" "-"
printf "$f" "peak resident memory of a visit" "$(m peak_rss_mib) MiB" "<= 8 MiB" "$(check "$(v peak_rss_mib)" "<=" 8)"
for end in hangup sighup sigterm; do
  printf "$f" "$end to the record written and the lock gone (longest)" "$(m writeback_after_${end}_max_ms) ms" \
    "<= 50 ms" "$(check "$(v writeback_after_${end}_max_ms)" "<=" 50)"
done
for n in ${ZZ_BENCH_NODES:-}; do
  printf "$f" "$n nodes: every first screen, beyond one node alone" "$(v nodes${n}_first_screen_more_than_alone_ms) ms" \
    "<= 500 ms" "$(check "$(v nodes${n}_first_screen_more_than_alone_ms)" "<=" 500)"
  printf "$f" "$n nodes idle: CPU of all together" "$(v nodes${n}_idle_cpu_percent) %" "<= 2 %" \
    "$(check "$(v nodes${n}_idle_cpu_percent)" "<=" 2)"
  printf "$f" "$n nodes idle: wakeups of all together" "$(v nodes${n}_idle_wakeups_per_s) /s" "<= 260 /s" \
    "$(check "$(v nodes${n}_idle_wakeups_per_s)" "<=" 260)"
  printf "$f" "$n nodes hang up at once: every record and process done" "$(v nodes${n}_hangup_to_all_gone_ms) ms" \
    "<= 2000 ms" "$(check "$(v nodes${n}_hangup_to_all_gone_ms)" "<=" 2000)"
  printf "$f" "  runs with a wrong record, with a lock left" \
    "$(v nodes${n}_runs_with_wrong_records), $(v nodes${n}_runs_with_lock_left)" "0, 0" \
    "$(check "$(v nodes${n}_runs_with_wrong_records)$(v nodes${n}_runs_with_lock_left)" "<=" 0)"
done
# The sysop's view beside the BBS case. Each case has its own references in
# each run: the trivial echo program's keys between the door's and the bare
# poll loop after the door's idle time; every ratio is taken within a run.
# The BBS case's ratios must stay at or below those of the build before the
# view's rework (492acc5): the ones recorded here (docs/performance.md), or,
# with ZZ_BENCH_BASELINE, the earlier build's in the same runs.
today_cpu=1.682 today_calls=1.520 today_idle=0.225 today_p99=1.177 today_worst=1.283
today_from="recorded at 492acc5 in the quiet run of 2026-12-31"
if [ -n "$baseline" ]; then
  today_cpu=$(vratio base_bbs_cpu_per_key_less_idle_us base_bbs_ref_echo_cpu_per_key_us)
  today_calls=$(vratio base_bbs_syscalls_per_key base_bbs_ref_echo_syscalls_per_key)
  today_idle=$(vratio base_bbs_idle_cpu_percent base_bbs_ref_tick_cpu_percent)
  today_p99=$(vratio base_bbs_echo_p99_ms base_bbs_ref_echo_p99_ms)
  today_worst=$(vratio base_bbs_echo_max_ms base_bbs_ref_echo_max_ms)
  today_from="the earlier build, same runs"
fi
bbs_cpu=$(vratio bbs_cpu_per_key_less_idle_us bbs_ref_echo_cpu_per_key_us)
view_cpu=$(vratio cpu_per_key_less_idle_us ref_echo_cpu_per_key_us)
view_over_bbs=$(vratio cpu_per_key_less_idle_us bbs_cpu_per_key_less_idle_us)
bbs_calls=$(vratio bbs_syscalls_per_key bbs_ref_echo_syscalls_per_key)
view_calls=$(vratio syscalls_per_key ref_echo_syscalls_per_key)
bbs_idle=$(vratio bbs_idle_cpu_percent bbs_ref_tick_cpu_percent)
view_idle=$(vratio idle_cpu_percent ref_tick_cpu_percent)
bbs_worst=$(vratio bbs_echo_max_ms bbs_ref_echo_max_ms)
view_worst=$(vratio echo_max_ms ref_echo_max_ms)
# versus NOW TODAY -> met, MISSED, or MISSED (within the spreads) when the
# lowest of now is not above the highest of today; both as vratio gives them
# ("median (lowest-highest)"), today maybe a median alone.
versus() { awk -v a="$1" -v b="$2" 'BEGIN {
  if (a ~ /^nan/ || b ~ /^nan/) { print "n/a"; exit }
  split(a, x, /[ ()-]+/); split(b, y, /[ ()-]+/)
  if (x[1] + 0 <= y[1] + 0) print "met"; else if (y[3] != "" && x[2] + 0 <= y[3] + 0) print "MISSED (within the spreads)"; else print "MISSED" }'; }

echo
echo "The sysop's view beside the BBS case (medians of the runs, lowest-highest; each ratio within a run):"
g='%-40s %-26s %-26s %-26s %-28s %s\n'
printf "$g" figure "BBS case (no view)" "sysop's view" "reference, same runs" target result
printf "$g" "CPU a key, less idle" "$(m bbs_cpu_per_key_less_idle_us) us" "$(m cpu_per_key_less_idle_us) us" \
  "echo $(m bbs_ref_echo_cpu_per_key_us) us" "-" "-"
printf "$g" "  to the trivial echo's CPU a key" "${bbs_cpu}x" "${view_cpu}x" "1" "BBS <= today's" \
  "$(versus "$bbs_cpu" "$today_cpu")"
printf "$g" "  sysop's view / BBS case" "-" "${view_over_bbs}x" "-" "<= 1.3x" "$(check "$view_over_bbs" "<=" 1.3)"
printf "$g" "system calls a key" "$(m bbs_syscalls_per_key)" "$(m syscalls_per_key)" \
  "echo $(m bbs_ref_echo_syscalls_per_key)" "view <= 6" "$(check "$(v syscalls_per_key)" "<=" 6)"
printf "$g" "  to the trivial echo's" "${bbs_calls}x" "${view_calls}x" "1" "BBS <= today's" \
  "$(versus "$bbs_calls" "$today_calls")"
printf "$g" "idle CPU at the menu" "$(m bbs_idle_cpu_percent) %" "$(m idle_cpu_percent) %" \
  "poll loop $(m bbs_ref_tick_cpu_percent) %" "-" "-"
printf "$g" "  to the bare 100 ms poll loop's" "${bbs_idle}x" "${view_idle}x" "1" "BBS <= today's" \
  "$(versus "$bbs_idle" "$today_idle")"
printf "$g" "key to first byte p99 / echo's p99" "${bbs_ratio}x" "${echo_ratio}x" "1" "each <= 1.2x; BBS <= today's" \
  "$(check "$bbs_ratio" "<=" 1.2), $(check "$echo_ratio" "<=" 1.2); $(versus "$bbs_ratio" "$today_p99")"
printf "$g" "  p50, door / echo" "$(v bbs_echo_p50_ms) / $(v bbs_ref_echo_p50_ms) ms" \
  "$(v echo_p50_ms) / $(v ref_echo_p50_ms) ms" "-" "-" "-"
printf "$g" "  p99, door / echo" "$(v bbs_echo_p99_ms) / $(v bbs_ref_echo_p99_ms) ms" \
  "$(v echo_p99_ms) / $(v ref_echo_p99_ms) ms" "-" "-" "-"
printf "$g" "worst key of a run / echo's worst" "${bbs_worst}x" "${view_worst}x" "1" "each <= 1.2x; BBS <= today's" \
  "$(check "$bbs_worst" "<=" 1.2), $(check "$view_worst" "<=" 1.2); $(versus "$bbs_worst" "$today_worst")"
printf "$g" "  door / echo" "$(v bbs_echo_max_ms) / $(v bbs_ref_echo_max_ms) ms" \
  "$(v echo_max_ms) / $(v ref_echo_max_ms) ms" "-" "-" "-"
if [ -n "$baseline" ]; then
  printf "$g" "the earlier build ($ZZ_BENCH_BASELINE), same runs:" "" "" "" "" ""
  printf "$g" "  CPU a key, less idle, to the echo's" "$(vratio base_bbs_cpu_per_key_less_idle_us base_bbs_ref_echo_cpu_per_key_us)x" \
    "$(vratio base_cpu_per_key_less_idle_us base_ref_echo_cpu_per_key_us)x" "-" "-" "-"
  printf "$g" "  sysop's view / BBS case" "-" "$(vratio base_cpu_per_key_less_idle_us base_bbs_cpu_per_key_less_idle_us)x" "-" "-" "-"
  printf "$g" "  system calls a key" "$(m base_bbs_syscalls_per_key)" "$(m base_syscalls_per_key)" "-" "-" "-"
  printf "$g" "  idle CPU to the poll loop's" "$(vratio base_bbs_idle_cpu_percent base_bbs_ref_tick_cpu_percent)x" \
    "$(vratio base_idle_cpu_percent base_ref_tick_cpu_percent)x" "-" "-" "-"
  printf "$g" "  key to first byte p99 / echo's" "$(vratio base_bbs_echo_p99_ms base_bbs_ref_echo_p99_ms)x" \
    "$(vratio base_echo_p99_ms base_ref_echo_p99_ms)x" "-" "-" "-"
  printf "$g" "  worst key of a run / echo's" "$(vratio base_bbs_echo_max_ms base_bbs_ref_echo_max_ms)x" \
    "$(vratio base_echo_max_ms base_ref_echo_max_ms)x" "-" "-" "-"
fi
echo "today's, the BBS case's ratios before the view's rework ($today_from): CPU ${today_cpu}x, system calls ${today_calls}x,"
echo "  idle ${today_idle}x, p99 ${today_p99}x, worst key ${today_worst}x"
echo
echo "Fixed waits the program keeps (reported apart, never cut):"
printf '%-62s %-44s %s\n' "start to the first screen, remote, terminal answers nothing" "$(m start_remote_silent_ms) ms" ">= 222 + 667 x 2 ms (the RIP wait)"
printf '%-62s %-44s %s\n' "remote start to the approach, terminal answers nothing" "$(m start_to_approach_remote_ms) ms" ">= 222 + 667 x 2 ms"
printf '%-62s %-44s %s\n' "kick to the end of the program (write-back, then the linger)" "$(m kick_to_exit_ms) ms" "-"
printf '%-62s %-44s %s\n' "the banner (no arguments)" "$(m banner_ms) ms" ">= 1000 ms"
echo
echo "raw figures: $out"

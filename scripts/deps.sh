#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the build and the tests need when it is missing (Debian).
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v tmux >/dev/null || need+=(tmux)
[ -f /usr/include/ncurses.h ] || need+=(libncurses-dev)
command -v pkg-config >/dev/null || need+=(pkg-config)
# pgrep: the tests find the door's process under a tmux pane's shell.
command -v pgrep >/dev/null || need+=(procps)
# The packages (cpack -G DEB: dpkg-shlibdeps, file), the manual pages' check
# and lintian on the packages.
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
command -v file >/dev/null || need+=(file)
command -v groff >/dev/null || need+=(groff-base)
command -v lintian >/dev/null || need+=(lintian)
[ -d /usr/include/gtest ] || need+=(libgtest-dev)
[ -d /usr/include/benchmark ] || need+=(libbenchmark-dev)
# The benchmark's system calls a key: ZEZERAD_BENCH=1 (scripts/bench.sh).
if [ "${ZEZERAD_BENCH:-0}" = 1 ]; then
  command -v strace >/dev/null || need+=(strace)
fi
# The second compiler (the sanitizer and fuzz build): ZEZERAD_CLANG=1.
if [ "${ZEZERAD_CLANG:-${ZEZERAD_FUZZ:-0}}" = 1 ]; then
  command -v clang++ >/dev/null || need+=(clang)
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-dev)
fi
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  if [ "$(id -u)" = 0 ]; then SUDO=; else SUDO=sudo; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi

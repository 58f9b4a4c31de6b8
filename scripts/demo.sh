#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A demo visit of the shop: builds the program and the sample generator,
# makes a sample KESH directory in a scratch folder and runs node 1 there with
# a local logon on this terminal. Press Enter at the logon for the sysop's name, or type a name.
#
# The run happens inside the sample directory, as KESH runs its modules, so
# ERROR.LOG and error.log land beside the sample files, never in the
# repository. The scratch folder is kept (its path is printed at the end) so
# that player.dat can be compared with what it was; set KEEP_DEMO=0 to have
# it removed.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
BUILD_DIR=${BUILD_DIR:-build}
case $BUILD_DIR in /*) build=$BUILD_DIR ;; *) build=$repo/$BUILD_DIR ;; esac

# Only what the demo runs: the program and the sample generator.
BUILD_TARGETS="ZEZERAD make_sample_kesh" bash scripts/build.sh

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zezerad-demo.XXXXXX")
if [[ ${KEEP_DEMO:-1} == 0 ]]; then
  trap 'rm -rf "$scratch"' EXIT
fi
kesh=$scratch/kesh
"$build/tools/make_sample_kesh" "$kesh" >/dev/null
cp "$kesh/player.dat" "$scratch/player.dat.before"

cd "$kesh"
status=0
"$build/ZEZERAD" 1 "$kesh/" || status=$?

echo
echo "The visit ended with exit code $status."
if cmp -s "$scratch/player.dat.before" "$kesh/player.dat"; then
  echo "player.dat is unchanged."
else
  echo "player.dat holds the visit's purchases and sales."
fi
[[ ${KEEP_DEMO:-1} == 0 ]] || echo "The sample KESH directory is $kesh/"
exit "$status"

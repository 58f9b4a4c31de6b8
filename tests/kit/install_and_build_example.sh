#!/usr/bin/env bash
# install_and_build_example.sh BUILD_DIR OUT_DIR SOURCE_DIR CXX
#
# Installs the build into OUT_DIR/prefix as a sysop or a door author would
# (cmake --install), checks what lands where, makes the .deb packages from the
# same rules and checks their contents, then builds examples/ against the
# installed kit only (find_package with CMAKE_PREFIX_PATH, nothing from the
# source tree) into OUT_DIR/example. The example's run over a pty is the test
# that needs this one (KitExample).
set -euo pipefail
build=$1 out=$2 source=$3 cxx=$4
prefix=$out/prefix
rm -rf "$out"
mkdir -p "$out"
fail() { echo "install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$out/install.log"

for f in bin/ZEZERAD bin/zezerad-sample-kesh; do
  [ -x "$prefix/$f" ] || fail "$f is not installed as a program"
done
for f in share/man/man1/ZEZERAD.1 share/doc/zezerad/README.md share/doc/zezerad/door-kit.md \
         share/doc/zezerad/running.md include/zezerad-doorkit/door/start.h \
         lib/libzezerad-doorkit.a lib/pkgconfig/zezerad-doorkit.pc \
         lib/cmake/ZezeradDoorKit/ZezeradDoorKitConfig.cmake; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
# The kit's own internals stay out of the installed headers.
[ ! -e "$prefix/include/zezerad-doorkit/serial/line.h" ] || fail "a private header is installed"
# The manual page formats without a warning and names the version.
grep -q "^\.TH ZEZERAD 1 .*\"ZEZERAD $(cat "$build/kit/version")\"" "$prefix/share/man/man1/ZEZERAD.1" || fail "the manual page does not name the version"
warnings=$(groff -man -Tutf8 -ww -z "$prefix/share/man/man1/ZEZERAD.1" 2>&1 || true)
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
# The installed sample generator works under its installed name.
"$prefix/bin/zezerad-sample-kesh" "$out/kesh" >/dev/null || fail "zezerad-sample-kesh failed"
[ -f "$out/kesh/player.dat" ] || fail "zezerad-sample-kesh wrote no player.dat"
"$prefix/bin/zezerad-sample-kesh" --help >"$out/sample-help.txt"
grep -q "^usage: zezerad-sample-kesh " "$out/sample-help.txt" || fail "zezerad-sample-kesh --help does not use its installed name"

# The installed program, the packages and the kit carry the one version.
version=$(cat "$build/kit/version")
[ "$("$prefix/bin/ZEZERAD" --version </dev/null)" = "ZEZERAD $version" ] || fail "ZEZERAD --version does not say $version"

# pkg-config points into the prefix the tree was installed under.
flags=$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs zezerad-doorkit)
case $flags in *"$prefix/lib/pkgconfig/../../include/zezerad-doorkit"*) ;; *) fail "pkg-config gives $flags" ;; esac
[ "$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --modversion zezerad-doorkit)" = "$version" ] ||
  fail "pkg-config's version differs from the project's"
# Every installed header compiles on its own with only the installed ones.
for h in "$prefix"/include/zezerad-doorkit/*/*.h; do
  rel=${h#"$prefix/include/zezerad-doorkit/"}
  echo "#include \"$rel\"" | "$cxx" -std=c++20 -fsyntax-only -I"$prefix/include/zezerad-doorkit" -x c++ - ||
    fail "$rel does not compile with only the installed headers"
done

# The packages, from the same install rules.
(cd "$out" && cpack --config "$build/CPackConfig.cmake" -B "$out/packages" >"$out/cpack.log" 2>&1) ||
  fail "cpack failed (log: $out/cpack.log)"
program_deb=$(ls "$out"/packages/zezerad_*.deb)
kit_deb=$(ls "$out"/packages/zezerad-doorkit-dev_*.deb)
dpkg-deb -c "$program_deb" >"$out/program-deb.txt"
for f in ./usr/bin/ZEZERAD ./usr/bin/zezerad-sample-kesh ./usr/share/man/man1/ZEZERAD.1 ./usr/share/doc/zezerad/README.md; do
  grep -q " $f\$" "$out/program-deb.txt" || fail "the program package lacks $f"
done
dpkg-deb -c "$kit_deb" >"$out/kit-deb.txt"
grep -q " ./usr/lib/libzezerad-doorkit.a\$" "$out/kit-deb.txt" || fail "the kit package lacks the library"
[ "$(dpkg-deb -f "$program_deb" Version)" = "$version" ] || fail "the program package's version is not $version"
case $(dpkg-deb -f "$program_deb" Depends) in *libtinfo*|*libncursesw*) ;; *) fail "the program package does not depend on ncurses" ;; esac

# The example door against the installed kit only.
cmake -S "$source/examples" -B "$out/example" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$out/example-configure.log" || fail "examples/ does not configure (log: $out/example-configure.log)"
grep -q "^ZezeradDoorKit_DIR:PATH=$prefix/" "$out/example/CMakeCache.txt" || fail "examples/ did not find the installed kit"
cmake --build "$out/example" >"$out/example-build.log" 2>&1 || fail "examples/ does not build (log: $out/example-build.log)"
[ -x "$out/example/lantern_door" ] || fail "no lantern_door was built"
echo "install: the tree, the packages and the example door built against the installed kit are in $out"

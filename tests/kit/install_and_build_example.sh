#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# install_and_build_example.sh BUILD_DIR OUT_DIR SOURCE_DIR CXX
#
# Installs the build into OUT_DIR/prefix as a sysop or a door author would
# (cmake --install), checks what lands where, makes the .deb packages from the
# same rules, checks their contents and has lintian check them (no error, no
# warning), then builds examples/ against the installed kit only
# (find_package with CMAKE_PREFIX_PATH, nothing from the source tree) into
# OUT_DIR/example, and builds a door with names of its own against the kit.
# The examples' scripted visits are the tests that need this one (KitExample).
set -euo pipefail
build=$1 out=$2 source=$3 cxx=$4
prefix=$out/prefix
rm -rf "$out"
mkdir -p "$out"
fail() { echo "install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$out/install.log"
libdir=$(cat "$build/kit/libdir")
version=$(cat "$build/kit/version")
programs="ZEZERAD zezerad-sample-kesh zezerad-local-board"

for f in $programs; do
  [ -x "$prefix/bin/$f" ] || fail "bin/$f is not installed as a program"
done
kitdoc=share/doc/zezerad-doorkit-dev
for f in share/doc/zezerad/README.md share/doc/zezerad/running.md share/doc/zezerad/copyright \
         share/doc/zezerad/changelog.gz $kitdoc/door-kit.md $kitdoc/reference/README.md \
         $kitdoc/examples/lantern_door.cc $kitdoc/examples/signpost_door.cc $kitdoc/examples/watchtower_door.cc \
         $kitdoc/examples/CMakeLists.txt $kitdoc/copyright $kitdoc/changelog.gz \
         include/zezerad-doorkit/doorkit/door/start.h "$libdir/libzezerad-doorkit.a" "$libdir/pkgconfig/zezerad-doorkit.pc" \
         "$libdir/cmake/ZezeradDoorKit/ZezeradDoorKitConfig.cmake"; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
# The kit's own internals stay out of the installed headers.
for f in serial/line.h platform/test_hooks.h door/test_hooks.h; do
  [ ! -e "$prefix/include/zezerad-doorkit/doorkit/$f" ] || fail "the private header $f is installed"
done
# Every program has its manual page, compressed; each formats without a
# warning and names the version.
for f in $programs; do
  page=$prefix/share/man/man1/$f.1.gz
  [ -f "$page" ] || fail "$f has no manual page"
  zcat "$page" | grep -q "^\.TH [^ ]* 1 .*\"ZEZERAD $version\"" || fail "the manual page of $f does not name the version"
  warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1 || true)
  [ -z "$warnings" ] || fail "the manual page of $f has warnings: $warnings"
done
# The installed programs work under their installed names.
"$prefix/bin/zezerad-local-board" --help >"$out/board-help.txt"
grep -q "^usage: zezerad-local-board " "$out/board-help.txt" || fail "zezerad-local-board --help does not say how to use it"
"$prefix/bin/zezerad-sample-kesh" "$out/kesh" >/dev/null || fail "zezerad-sample-kesh failed"
[ -f "$out/kesh/player.dat" ] || fail "zezerad-sample-kesh wrote no player.dat"
"$prefix/bin/zezerad-sample-kesh" --help >"$out/sample-help.txt"
grep -q "^usage: zezerad-sample-kesh " "$out/sample-help.txt" || fail "zezerad-sample-kesh --help does not use its installed name"

# The installed program, the packages and the kit carry the one version.
[ "$("$prefix/bin/ZEZERAD" --version </dev/null)" = "ZEZERAD $version" ] || fail "ZEZERAD --version does not say $version"

# pkg-config points into the prefix the tree was installed under.
flags=$(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --cflags --libs zezerad-doorkit)
case $flags in *"$prefix/$libdir/pkgconfig/"*"/include/zezerad-doorkit"*) ;; *) fail "pkg-config gives $flags" ;; esac
[ "$(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --modversion zezerad-doorkit)" = "$version" ] ||
  fail "pkg-config's version differs from the project's"
# Every installed header compiles on its own with only the installed ones.
for h in "$prefix"/include/zezerad-doorkit/doorkit/*/*.h; do
  rel=${h#"$prefix/include/zezerad-doorkit/"}
  echo "#include <$rel>" | "$cxx" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I"$prefix/include/zezerad-doorkit" -x c++ - ||
    fail "$rel does not compile with only the installed headers"
done

# The packages, from the same install rules.
(cd "$out" && cpack --config "$build/CPackConfig.cmake" -B "$out/packages" >"$out/cpack.log" 2>&1) ||
  fail "cpack failed (log: $out/cpack.log)"
program_deb=$(ls "$out"/packages/zezerad_*.deb)
kit_deb=$(ls "$out"/packages/zezerad-doorkit-dev_*.deb)
dpkg-deb -c "$program_deb" >"$out/program-deb.txt"
for f in ./usr/bin/ZEZERAD ./usr/bin/zezerad-sample-kesh ./usr/share/man/man1/ZEZERAD.1.gz \
         ./usr/share/doc/zezerad/README.md ./usr/share/doc/zezerad/copyright; do
  grep -q " $f\$" "$out/program-deb.txt" || fail "the program package lacks $f"
done
dpkg-deb -c "$kit_deb" >"$out/kit-deb.txt"
for f in "./usr/$libdir/libzezerad-doorkit.a" ./usr/bin/zezerad-local-board ./usr/$kitdoc/door-kit.md \
         ./usr/$kitdoc/reference/README.md ./usr/$kitdoc/examples/lantern_door.cc ./usr/$kitdoc/copyright; do
  grep -q " $f\$" "$out/kit-deb.txt" || fail "the kit package lacks $f"
done
# The programs' debugging symbols are in the -dbgsym packages, not in the
# programs; the library keeps its symbols but no debugging information.
ls "$out"/packages/zezerad-dbgsym_*.ddeb "$out"/packages/zezerad-doorkit-dev-dbgsym_*.ddeb >/dev/null ||
  fail "no -dbgsym packages were made"
dpkg-deb -x "$program_deb" "$out/program-deb"
dpkg-deb -x "$kit_deb" "$out/kit-deb"
for f in "$out"/program-deb/usr/bin/* "$out"/kit-deb/usr/bin/*; do
  file "$f" >"$out/file.txt"
  grep -q ", stripped" "$out/file.txt" || fail "$(basename "$f") is not stripped in its package"
done
archive=$out/kit-deb/usr/$libdir/libzezerad-doorkit.a
objdump -h "$archive" >"$out/library-sections.txt"
if grep -q "\.debug_" "$out/library-sections.txt"; then fail "the packaged library carries debugging information"; fi
nm "$archive" >"$out/library-symbols.txt"
grep -q " T .*DoorStart" "$out/library-symbols.txt" || fail "the packaged library lost its symbols"
# lintian, as Debian checks a package: no error and no warning.
for deb in "$out"/packages/*.deb "$out"/packages/*.ddeb; do
  lintian --no-cfg --fail-on error,warning "$deb" >"$out/lintian.log" 2>&1 ||
    fail "lintian on $(basename "$deb"): $(grep -E '^[EW]: ' "$out/lintian.log" || cat "$out/lintian.log")"
done
[ "$(dpkg-deb -f "$program_deb" Version)" = "$version" ] || fail "the program package's version is not $version"
case $(dpkg-deb -f "$program_deb" Depends) in *libtinfo*|*libncursesw*) ;; *) fail "the program package does not depend on ncurses" ;; esac

# The example door against the installed kit only.
cmake -S "$source/examples" -B "$out/example" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$out/example-configure.log" || fail "examples/ does not configure (log: $out/example-configure.log)"
grep -q "^ZezeradDoorKit_DIR:PATH=$prefix/" "$out/example/CMakeCache.txt" || fail "examples/ did not find the installed kit"
cmake --build "$out/example" >"$out/example-build.log" 2>&1 || fail "examples/ does not build (log: $out/example-build.log)"
for door in lantern_door signpost_door watchtower_door; do
  [ -x "$out/example/$door" ] || fail "no $door was built"
done

# A door that defines the names the kit once exported globally (KeyPressed,
# Delay, Line) builds with every installed header and links against the
# installed library, and the kit's own are there under its namespace.
for h in "$prefix"/include/zezerad-doorkit/doorkit/*/*.h; do
  echo "#include <${h#"$prefix/include/zezerad-doorkit/"}>"
done >"$out/every_kit_header.h"
# shellcheck disable=SC2086
"$cxx" -std=c++20 -Wall -Wextra -Werror -include "$out/every_kit_header.h" "$source/tests/kit/own_names_door.cc" \
  $(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --cflags --libs zezerad-doorkit) -o "$out/own_names_door" \
  >"$out/own-names.log" 2>&1 || fail "a door with names of its own does not build (log: $out/own-names.log)"
"$out/own_names_door" </dev/null || fail "the door with names of its own did not run"
echo "install: the tree, the packages and the example door built against the installed kit are in $out"

#!/usr/bin/env bash
# The library's -dev package as a user meets it: scripts/make-debs.sh makes
# libkvolib-dev for this machine's architecture (lintian with no error or
# warning), its files are unpacked into a folder of their own, and against
# them alone the game examples/game/game.c and the program of
# docs/first-program.md are built in C with gcc, through pkg-config and
# through CMake's find_package, and run headless. The package, its .pc
# file and its CMake package are one version, the project's (VERSION).
#   dev_package_test.sh <source dir>
# The work folder is a new temporary one; it is removed when all went well
# and kept (and named) when not.
set -euo pipefail
source=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kvolib-dev-package-test.XXXXXX")
fail() { echo "dev_package_test: $* (work folder kept: $work)" >&2; exit 1; }

arch=$(dpkg --print-architecture)
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null)
KVO_PACKAGES=libkvolib-dev KVO_DEBS_DIR="$work/debs" "$source/scripts/make-debs.sh" "$arch" \
  >"$work/make-debs.log" 2>&1 || fail "make-debs failed: $(tail -5 "$work/make-debs.log")"
deb=$(ls "$work"/debs/libkvolib-dev_*_"$arch".deb 2>/dev/null) || fail "no package made"
dpkg-deb -x "$deb" "$work/root"
usr=$work/root/usr
for f in include/kvolib/kvolib.h include/kvolib/kvolib_hooks.h lib/$triplet/libkvolib.a \
  lib/$triplet/libkvolib_platform.a lib/$triplet/libkvolib_runtime.a lib/$triplet/pkgconfig/kvolib.pc \
  lib/$triplet/cmake/kvolib/kvolibConfig.cmake share/doc/libkvolib-dev/copyright; do
  [ -f "$usr/$f" ] || fail "the package has no /usr/$f"
done

mkdir -p "$work/run" "$work/first"
cp "$source/examples/game/atlas.png" "$work/run/"
awk '/^```c$/ {on = 1; next} /^```$/ {on = 0} on' "$source/docs/first-program.md" >"$work/first/first.c"
[ -s "$work/first/first.c" ] || fail "docs/first-program.md has no C program"
cp "$source/examples/game/game.c" "$source/examples/game/CMakeLists.txt" "$work/"

# pkg-config and gcc, as the guide says.
export PKG_CONFIG_PATH=$usr/lib/$triplet/pkgconfig
flags=$(pkg-config --static --cflags --libs kvolib) || fail "pkg-config kvolib failed"
# shellcheck disable=SC2086
gcc -std=c99 -Wall -Wextra -Werror "$work/game.c" $flags -o "$work/run/catch-pc" 2>"$work/game-pc.log" ||
  fail "gcc could not build the game (see $work/game-pc.log)"
# shellcheck disable=SC2086
gcc -std=c99 -Wall -Wextra -Werror "$work/first/first.c" $flags -o "$work/run/first" 2>"$work/first.log" ||
  fail "gcc could not build the guide's program (see $work/first.log)"

# One version: the package's, the .pc file's and the CMake package's.
version=$(dpkg-deb -f "$deb" Version)
[ "$version" = "$(head -n 1 "$source/VERSION")" ] || fail "the package is version $version, VERSION says otherwise"
[ "$(pkg-config --modversion kvolib)" = "$version" ] ||
  fail "kvolib.pc says version $(pkg-config --modversion kvolib), the package $version"
grep -qF "set(PACKAGE_VERSION \"$version\")" "$usr/lib/$triplet/cmake/kvolib/kvolibConfigVersion.cmake" ||
  fail "the CMake package is not version $version"

# CMake, a project in C alone.
cmake -S "$work" -B "$work/game-cmake" -DCMAKE_PREFIX_PATH="$usr" -DCMAKE_C_COMPILER=gcc \
  >"$work/game-cmake.log" 2>&1 || fail "configuring the game failed (see $work/game-cmake.log)"
cmake --build "$work/game-cmake" >>"$work/game-cmake.log" 2>&1 || fail "building the game failed (see $work/game-cmake.log)"
grep -qF -- "$source" "$work/game-cmake/CMakeFiles/catch.dir/link.txt" && fail "the game's link looks into $source"

for program in "$work/run/catch-pc" "$work/game-cmake/catch" "$work/run/first"; do
  out=$(cd "$work/run" && KVO_VIDEO=headless KVO_FRAMES=60 KVO_HZ=0 "$program" 2>&1) ||
    fail "$program ended with status $?: $out"
  [ -z "$out" ] || fail "$program said: $out"
done
echo "libkvolib-dev for $arch: the game and the guide's program built with gcc (pkg-config, CMake) and ran"
rm -rf "$work"

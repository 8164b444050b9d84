#!/usr/bin/env bash
# Installs kvolib from a build folder into a fresh prefix and builds against
# that copy, with nothing of kvolib's source or build folder on the way:
#   - the bounce example (C++) as a CMake project of its own with
#     find_package(kvolib), and with one compiler line from pkg-config;
#   - a C program (c_program/) with gcc, as a C-only CMake project and with
#     one gcc line from pkg-config --static;
# then runs each headless. The installed kvolib.pc and CMake files name no
# folder of the build machine (no -L or -I of their own, no lodepng folder).
#   install_test.sh <build dir> <example dir> <source dir> [compiler flags]
# The work folder is a new temporary one, outside both trees; it is removed
# when all went well and kept (and named) when not.
set -euo pipefail
build=$1 example=$2 source=$3 flags=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kvolib-install-test.XXXXXX")

fail() { echo "install_test: $* (work folder kept: $work)" >&2; exit 1; }

mkdir -p "$work/src" "$work/c-src"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || fail "cmake --install failed (see $work/install.log)"
cp "$example/bounce.cpp" "$example/CMakeLists.txt" "$work/src/"
cp "$here/c_program/c_program.c" "$here/c_program/CMakeLists.txt" "$work/c-src/"
cp "$here/c_program/dot.png" "$work/"
# What the copy may hold: the public headers under include/kvolib/ and
# nothing private.
for h in kvolib.h kvolib_platform.h kvolib_message.h kvolib_runtime.h; do
  [ -f "$work/prefix/include/kvolib/$h" ] || fail "kvolib/$h was not installed"
done
for h in kvolib_internal.h window_layer.h kms_select.h kms_probe.h; do
  [ -z "$(find "$work/prefix" -name "$h")" ] || fail "the private header $h was installed"
done

pc=$(find "$work/prefix" -name kvolib.pc)
[ -n "$pc" ] || fail "kvolib.pc was not installed"
export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$pc")
# The build machine's folders: the trees, and where its LodePNG lies.
lodepng_dir=$(dirname "$(find /usr/lib /usr/local/lib -name 'liblodepng.*' 2>/dev/null | head -1)")
for file in "$pc" "$work"/prefix/lib*/cmake/kvolib/*.cmake "$work"/prefix/lib/*/cmake/kvolib/*.cmake; do
  [ -f "$file" ] || continue
  for dir in "$source" "$build" "$lodepng_dir"; do
    ! grep -qF -- "$dir" "$file" || fail "$(basename "$file") names the build machine's $dir"
  done
done
if grep -E '^(Libs|Cflags)' "$pc" | grep -qE '(-L|-I) ?/'; then
  fail "kvolib.pc names a folder of its own: $(grep -E '^(Libs|Cflags)' "$pc")"
fi

# C++: bounce, a CMake project of its own.
cmake -S "$work/src" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$work/cmake.log" 2>&1 ||
  fail "configuring against the installed kvolib failed (see $work/cmake.log)"
cmake --build "$work/cmake" >>"$work/cmake.log" 2>&1 || fail "building failed (see $work/cmake.log)"

# C++: bounce, one compiler line.
pcflags=$(pkg-config --static --cflags --libs kvolib) || fail "pkg-config kvolib failed"
# shellcheck disable=SC2086
c++ -std=c++17 $flags "$work/src/bounce.cpp" $pcflags -o "$work/bounce-pc" 2>"$work/pc.log" ||
  fail "building with pkg-config failed (see $work/pc.log)"

# C: a CMake project in C alone.
cmake -S "$work/c-src" -B "$work/c-cmake" -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_C_COMPILER=gcc \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$work/c-cmake.log" 2>&1 ||
  fail "configuring the C program against the installed kvolib failed (see $work/c-cmake.log)"
cmake --build "$work/c-cmake" >>"$work/c-cmake.log" 2>&1 ||
  fail "building the C program failed (see $work/c-cmake.log)"

# C: one gcc line.
# shellcheck disable=SC2086
gcc -std=c99 -Wall -Wextra -Werror $flags "$work/c-src/c_program.c" $pcflags -o "$work/c-pc" 2>"$work/c-pc.log" ||
  fail "building the C program with gcc and pkg-config failed (see $work/c-pc.log)"

for tree in "$source" "$build"; do
  if grep -qF -- "$tree" "$work/cmake/compile_commands.json" "$work/cmake/CMakeFiles/bounce.dir/link.txt" \
    "$work/c-cmake/compile_commands.json" "$work/c-cmake/CMakeFiles/c_program.dir/link.txt" ||
    grep -qF -- "$tree" <<<"$pcflags"; then
    fail "a build against the installed copy looks into $tree"
  fi
done

for program in "$work/cmake/bounce" "$work/bounce-pc" "$work/c-cmake/c_program" "$work/c-pc"; do
  out=$(cd "$work" && KVO_VIDEO=headless KVO_FRAMES=60 KVO_HZ=0 "$program" 2>&1) || fail "$program ended with status $?: $out"
  [ -z "$out" ] || fail "$program said: $out"
done
echo "bounce (C++) and a C program built against an installed kvolib with find_package and with pkg-config; all ran headless"
rm -rf "$work"

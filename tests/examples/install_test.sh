#!/usr/bin/env bash
# Installs kvolib from a build folder into a fresh prefix, builds the bounce
# example against that copy twice (a CMake project of its own with
# find_package(kvolib), and one compiler line from pkg-config), checks that
# neither build looks into kvolib's source or build folder, and runs both
# headless.
#   install_test.sh <build dir> <example dir> <source dir> [compiler flags]
# The work folder is a new temporary one, outside both trees; it is removed
# when all went well and kept (and named) when not.
set -euo pipefail
build=$1 example=$2 source=$3 flags=${4:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/kvolib-install-test.XXXXXX")

fail() { echo "install_test: $* (work folder kept: $work)" >&2; exit 1; }

mkdir -p "$work/src"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || fail "cmake --install failed (see $work/install.log)"
cp "$example/bounce.cpp" "$example/CMakeLists.txt" "$work/src/"
# What the copy may hold: the public headers and nothing private.
for h in kvolib.h kvolib_platform.h kvolib_message.h kvolib_runtime.h; do
  [ -f "$work/prefix/include/$h" ] || fail "$h was not installed"
done
for h in kvolib_internal.h window_layer.h kms_select.h kms_probe.h; do
  [ -z "$(find "$work/prefix" -name "$h")" ] || fail "the private header $h was installed"
done

# A CMake project of its own.
cmake -S "$work/src" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$work/cmake.log" 2>&1 ||
  fail "configuring against the installed kvolib failed (see $work/cmake.log)"
cmake --build "$work/cmake" >>"$work/cmake.log" 2>&1 || fail "building failed (see $work/cmake.log)"

# pkg-config, one compiler line.
pc=$(find "$work/prefix" -name kvolib.pc)
[ -n "$pc" ] || fail "kvolib.pc was not installed"
pcflags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags --libs kvolib) || fail "pkg-config kvolib failed"
# shellcheck disable=SC2086
c++ -std=c++17 $flags "$work/src/bounce.cpp" $pcflags -o "$work/bounce-pc" 2>"$work/pc.log" ||
  fail "building with pkg-config failed (see $work/pc.log)"

for tree in "$source" "$build"; do
  if grep -qF -- "$tree" "$work/cmake/compile_commands.json" "$work/cmake/CMakeFiles/bounce.dir/link.txt" ||
    grep -qF -- "$tree" <<<"$pcflags"; then
    fail "a build against the installed copy looks into $tree"
  fi
done

for program in "$work/cmake/bounce" "$work/bounce-pc"; do
  out=$(cd "$work" && KVO_VIDEO=headless KVO_FRAMES=10 "$program" 2>&1) || fail "$program ended with status $?: $out"
  [ -z "$out" ] || fail "$program said: $out"
done
echo "bounce built against an installed kvolib with find_package and with pkg-config; both ran headless"
rm -rf "$work"

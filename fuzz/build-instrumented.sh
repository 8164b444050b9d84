#!/usr/bin/env bash
# fuzz/build-instrumented.sh DIR: builds Debian's source of the two libraries
# the fuzzed paths spend their time in, libmikmod and LodePNG (the versions
# installed, with Debian's patches), as static libraries with
# AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's coverage:
# DIR/lib/libmikmod.a, DIR/lib/liblodepng.a and their headers in DIR/include;
# and DIR/lib/libmikmod-plain.a with the coverage alone.
# The system's shared libraries hide their insides from the fuzzer; these
# show them. The source comes through apt-get source with a private list of
# Debian's source index (the system's apt configuration is left alone) and
# stays under DIR.
set -euo pipefail
dir=$(realpath -m "$1")
if [[ -f "$dir/lib/libmikmod.a" && -f "$dir/lib/libmikmod-plain.a" && -f "$dir/lib/liblodepng.a" ]]; then exit 0; fi
rm -rf "$dir"
mkdir -p "$dir/apt/lists/partial" "$dir/apt/parts" "$dir/src" "$dir/lib" "$dir/include"
cat >"$dir/apt/parts/debian-src.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt=(apt-get -q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$dir/apt/parts"
     -o Dir::State::Lists="$dir/apt/lists" -o Debug::NoLocking=1)
"${apt[@]}" update >"$dir/apt.log" 2>&1 || { cat "$dir/apt.log" >&2; exit 1; }

# The source of the installed version of a binary package, unpacked.
fetch() {
  local version
  version=$(dpkg-query -W -f='${Version}\n' "$2" | head -1)
  (cd "$dir/src" && "${apt[@]}" source "$1=$version" >>"$dir/apt.log" 2>&1) || { cat "$dir/apt.log" >&2; exit 1; }
  find "$dir/src" -maxdepth 1 -type d -name "$1-*" | head -1
}
flags="-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all"
# libmikmod's mixer and sample loaders shift negative numbers and let
# integers wrap everywhere; that is no crash. The library keeps
# AddressSanitizer and the array bounds checks, the ones about memory.
mikmod_flags="-g -O1 -fno-omit-frame-pointer -fsanitize=address,bounds,fuzzer-no-link -fno-sanitize-recover=all"
jobs=${FUZZ_BUILD_JOBS:-8}

src=$(fetch libmikmod libmikmod-dev)
cmake -S "$src" -B "$dir/build-mikmod" -DCMAKE_BUILD_TYPE=None -DCMAKE_C_COMPILER=clang \
  -DCMAKE_C_FLAGS="$mikmod_flags" -DENABLE_DL=0 \
  -DENABLE_ALSA=0 -DENABLE_PULSE=0 -DENABLE_OSS=0 -DENABLE_SDL=0 -DENABLE_OPENAL=0 \
  -DENABLE_STDOUT=0 -DENABLE_PIPE=0 -DENABLE_AIFF=0 -DENABLE_WAV=0 -DENABLE_RAW=0 \
  >"$dir/mikmod.log" 2>&1
cmake --build "$dir/build-mikmod" --target mikmod-static -j"$jobs" >>"$dir/mikmod.log" 2>&1
cp "$dir/build-mikmod/libmikmod.a" "$dir/lib/"
# The same with the coverage alone, built as Debian builds it (-O2).
cmake -S "$src" -B "$dir/build-mikmod-plain" -DCMAKE_BUILD_TYPE=None -DCMAKE_C_COMPILER=clang \
  -DCMAKE_C_FLAGS="-g -O2 -fsanitize=fuzzer-no-link" -DENABLE_DL=0 \
  -DENABLE_ALSA=0 -DENABLE_PULSE=0 -DENABLE_OSS=0 -DENABLE_SDL=0 -DENABLE_OPENAL=0 \
  -DENABLE_STDOUT=0 -DENABLE_PIPE=0 -DENABLE_AIFF=0 -DENABLE_WAV=0 -DENABLE_RAW=0 \
  >>"$dir/mikmod.log" 2>&1
cmake --build "$dir/build-mikmod-plain" --target mikmod-static -j"$jobs" >>"$dir/mikmod.log" 2>&1
cp "$dir/build-mikmod-plain/libmikmod.a" "$dir/lib/libmikmod-plain.a"
cp "$src/include/mikmod.h" "$dir/include/"

# Debian builds LodePNG as the one file lodepng.cpp (debian/rules).
src=$(fetch lodepng liblodepng-dev)
clang++ $flags -std=c++17 -c "$src/lodepng.cpp" -o "$dir/lodepng.o" >"$dir/lodepng.log" 2>&1
ar rcs "$dir/lib/liblodepng.a" "$dir/lodepng.o"
cp "$src/lodepng.h" "$dir/include/"

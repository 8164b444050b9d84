#!/usr/bin/env bash
# Cross-builds the project for a Raspberry Pi's processor and runs its tests
# under emulation (qemu-user), on a Debian x86-64 machine:
#   scripts/cross-test.sh arm64    64-bit ARM, into build-arm64/
#   scripts/cross-test.sh armhf    32-bit ARMv7 hard float, into build-armhf/
# It installs what it needs: the architecture added to dpkg, Debian's cross
# compiler, the project's -dev packages of that architecture, qemu-user-static
# with binfmt_misc, so that ARM programs start like native ones (tests start
# the demo as a child process). Run it as root or with sudo; it changes the
# machine's package set, which is why ./test does not call it (.ci/run does).
#
# The build-time tools (atlas painter, composer, box-art builder) are the
# ARM builds, run through the emulator: a Pi that builds from source runs
# exactly those, so the check below, that the ARM build's out.png, aac.xm and
# data/*.dat are the same bytes as the native build's, covers what a Pi makes.
#
# Environment:
#   JOBS=n           build and test jobs (default: the number of processors)
#   CROSS_TESTS=re   run only the tests whose names match re (ctest -R)
#   CROSS_EXCLUDE=re leave out the tests whose names match re (ctest -E);
#                    default: the two checks of speed below, "" runs them too
#   CROSS_SKIP_INSTALL=1   do not look for missing packages
set -euo pipefail
cd "$(dirname "$0")/.."

arch=${1:-}
case "$arch" in
  arm64) triplet=aarch64-linux-gnu qemu=qemu-aarch64 ;;
  armhf) triplet=arm-linux-gnueabihf qemu=qemu-arm ;;
  *) echo "usage: $0 arm64|armhf" >&2; exit 2 ;;
esac
jobs=${JOBS:-$(nproc)}
build=build-$arch

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"
  elif sudo -n true 2>/dev/null; then sudo "$@"
  else echo "$0: needs root for: $*" >&2; exit 1
  fi
}

# The project's libraries (scripts/install-deps.sh) and those of the tests,
# for the target architecture.
target_packages=(
  liblodepng-dev libdeflate-dev libmikmod-dev libpulse-dev libasound2-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libx11-dev libdrm-dev libgbm-dev
  libgtest-dev libbenchmark-dev libopenmpt-dev
)

install_packages() {
  scripts/install-deps.sh --test  # the host's compiler and test programs
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    echo "Adding the $arch architecture to dpkg"
    as_root dpkg --add-architecture "$arch"
    as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
  fi
  local wanted=("g++-$triplet" qemu-user-static binfmt-support)
  for p in "${target_packages[@]}"; do wanted+=("$p:$arch"); done
  local missing=()
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [[ ${#missing[@]} -gt 0 ]]; then
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq
    as_root env DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# ARM programs started by name (tests spawn the demo) need the kernel to hand
# them to qemu: binfmt_misc mounted and qemu's entry registered and enabled.
enable_binfmt() {
  local dir=/proc/sys/fs/binfmt_misc
  if [[ ! -e $dir/register ]]; then
    as_root mount -t binfmt_misc binfmt_misc "$dir"
  fi
  if [[ ! -e $dir/$qemu ]]; then
    as_root update-binfmts --enable "$qemu" || as_root update-binfmts --import "$qemu"
  fi
  if ! grep -qx enabled "$dir/$qemu" 2>/dev/null; then
    echo "$0: could not register $qemu with binfmt_misc ($dir)" >&2
    exit 1
  fi
}

[[ "${CROSS_SKIP_INSTALL:-}" == 1 ]] || install_packages
enable_binfmt

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/linux-$arch.cmake" >/dev/null
cmake --build "$build" -j"$jobs"
file "$build/kvodemo" | grep -q "ARM" || { echo "$0: $build/kvodemo is not an ARM program" >&2; exit 1; }

# The assets, byte for byte as the build machine's own build makes them.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target atlas_png song_xm scene_files >/dev/null
scripts/same-assets.sh build/run "$build/run"

# llvmpipe's linear fast path (Mesa's 32-bit ARM code for unscaled textured
# quads) samples wrong texels under qemu-arm, so that no sprite is drawn; a
# GL program of its own shows the same. It is the emulator's and Mesa's, not
# the demo's: the armhf tests draw through llvmpipe's general path instead.
if [[ $arch == armhf ]]; then
  export LP_PERF=no_linear
fi

# Checks of speed measure the emulator, not the program, and fail on a busy
# machine: the start-up time limit (10 s; the demo under qemu-arm takes 3 to
# 12 s), the renderer benchmark's smoke run (one frame of 5000 sprites takes
# 80 to 100 s under qemu-arm, most of it llvmpipe compiling its shaders,
# against a 120 s limit), the half second a stop may take, unpaced runs that
# must finish in a few seconds, and the render script's two-minute limit for
# all fourteen scene pictures, and the sound tests that play the show into
# a sound server in real time (the sync to a frame, a stop's half second).
# ./test runs them all natively.
# The installed-copy test builds a program of its own with the host's
# compiler against the installed libraries, which are ARM ones here.
exclude=${CROSS_EXCLUDE-'^(X11Test\.StartUpToTheFirstFrame|render_bench_smoke|Signals/StopTest\..*|Runs/UnpacedTest\..*|boxart_render_scenes_draws_every_file|bounce\.builds_against_installed_kvolib|sound\.Outputs/.*)$'}
filter=()
[[ -n "${CROSS_TESTS:-}" ]] && filter+=(-R "$CROSS_TESTS")
[[ -n "$exclude" ]] && filter+=(-E "$exclude")
(cd "$build" && ctest --output-on-failure -j"$jobs" ${filter[@]+"${filter[@]}"})

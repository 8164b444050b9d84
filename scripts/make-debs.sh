#!/usr/bin/env bash
# Makes the Debian packages of the demo and of the library from finished builds:
#   scripts/make-debs.sh amd64 arm64 armhf   (default: the architectures built)
# amd64 comes from build/ (./run, ./test), arm64 and armhf from build-arm64/
# and build-armhf/ (scripts/cross-test.sh). Each gives
# build-debs/kvodemo_<version>_<arch>.deb:
#   /usr/bin/kvodemo               the launcher: runs the demo in its assets' folder
#   /usr/lib/kvodemo/kvodemo       the program (a program has no place in /usr/share)
#   /usr/share/kvodemo/            out.png, aac.xm, data/*.dat
#   /lib/systemd/system/kvodemo.service   the boot unit, not enabled
#   /usr/share/doc/kvodemo/        the README's Raspberry Pi notes, copyright
#   armhf only: a preinst that refuses an ARMv6 processor (packaging/armhf-preinst.sh)
# Depends: is what dpkg-shlibdeps finds the program linked against, and Mesa's
# EGL and GL drivers, which libEGL loads at run time.
# and build-debs/libkvolib-dev_<version>_<arch>.deb, for programs of one's
# own on kvolib (Multi-Arch: same), from a build of the library alone for
# /usr (build-debs/<arch>/libkvolib-build/, the same compiler and toolchain
# file as the demo's build):
#   /usr/include/kvolib/           the public headers
#   /usr/lib/<triplet>/            libkvolib_runtime.a, libkvolib.a, libkvolib_platform.a
#   /usr/lib/<triplet>/pkgconfig/kvolib.pc, /usr/lib/<triplet>/cmake/kvolib/
#   /usr/share/doc/libkvolib-dev/  copyright, changelog, first-program.md
# Depends: the -dev packages of what the libraries link (EGL, GLES, X11,
# libdrm, gbm, LodePNG).
# KVO_PACKAGES chooses ("kvodemo libkvolib-dev", the default, or either);
# KVO_DEBS_DIR the folder (default build-debs).
# Each package is checked with lintian, and an error or a warning from it
# fails the run.
# Needs dpkg-dev and lintian (installed when missing, as root or through
# sudo) and, for the cross builds, the target's libraries that
# scripts/cross-test.sh installs. The version is the project's, from the
# file VERSION, as the library's kvolib.pc and CMake package have it.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(head -n 1 VERSION)
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "make-debs: VERSION holds \"$version\", not a version" >&2; exit 1; }
out=$(realpath -m "${KVO_DEBS_DIR:-build-debs}")
packages=${KVO_PACKAGES:-kvodemo libkvolib-dev}
jobs=$(nproc)
[[ $jobs -gt 6 ]] && jobs=6

archs=("$@")
if [[ ${#archs[@]} -eq 0 ]]; then
  [[ -x build/kvodemo ]] && archs+=(amd64)
  [[ -x build-arm64/kvodemo ]] && archs+=(arm64)
  [[ -x build-armhf/kvodemo ]] && archs+=(armhf)
fi
[[ ${#archs[@]} -gt 0 ]] || { echo "make-debs: nothing built (build/, build-arm64/, build-armhf/)" >&2; exit 1; }

if ! command -v dpkg-shlibdeps >/dev/null || ! command -v lintian >/dev/null; then
  apt=(apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends dpkg-dev lintian)
  if [[ $(id -u) -eq 0 ]]; then DEBIAN_FRONTEND=noninteractive "${apt[@]}"
  elif sudo -n true 2>/dev/null; then sudo DEBIAN_FRONTEND=noninteractive "${apt[@]}"
  else echo "make-debs: needs dpkg-dev and lintian: sudo apt-get install dpkg-dev lintian" >&2; exit 1
  fi
fi

# The README's section "Running on a Raspberry Pi", up to the next section.
pi_notes() {
  awk '/^## Running on a Raspberry Pi/ {on = 1} on && /^## / && !/Raspberry Pi/ {exit} on' README.md
}

# The source tree's boot unit, pointed at the installed program, for any user
# the system has: a dynamic one in the groups the display, sound and mouse need.
packaged_unit() {
  sed -e '/^# Starts the demo/,/^# Change User=/c\
# Starts the demo at boot, full screen on the console display (tty1), with\
# no desktop: sudo systemctl enable --now kvodemo. Installing the package\
# does not enable it. To run it as an account of your own instead of a\
# dynamic user: sudo systemctl edit kvodemo, and set User= there.' \
    -e '/^Description=/a Documentation=man:kvodemo(1)' \
    -e 's|^User=pi$|DynamicUser=yes|' \
    -e 's|^WorkingDirectory=/opt/kvodemo$|WorkingDirectory=/usr/share/kvodemo|' \
    -e 's|^ExecStart=/opt/kvodemo/kvodemo$|ExecStart=/usr/lib/kvodemo/kvodemo|' \
    packaging/kvodemo.service
}

make_deb() {
  local arch=$1 build
  case "$arch" in
    amd64) build=build ;;
    arm64 | armhf) build=build-$arch ;;
    *) echo "make-debs: unknown architecture $arch (amd64, arm64, armhf)" >&2; return 1 ;;
  esac
  local run=$build/run
  for f in "$build/kvodemo" "$run/out.png" "$run/aac.xm"; do
    [[ -f $f ]] || { echo "make-debs: $f is missing; build $build first" >&2; return 1; }
  done
  local triplet strip
  triplet=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
  strip=strip
  [[ $arch == "$(dpkg --print-architecture)" ]] || strip=$triplet-strip
  if ! file -L "$build/kvodemo" | grep -q "$(case $arch in amd64) echo x86-64 ;; arm64) echo aarch64 ;; armhf) echo "ARM, EABI5" ;; esac)"; then
    echo "make-debs: $build/kvodemo is not an $arch program" >&2
    return 1
  fi

  local work=$out/$arch root=$out/$arch/root
  rm -rf "$work"
  mkdir -p "$root/DEBIAN" "$root/usr/bin" "$root/usr/lib/kvodemo" "$root/usr/share/kvodemo/data" \
    "$root/lib/systemd/system" "$root/usr/share/doc/kvodemo" "$root/usr/share/man/man1"

  install -m 755 "$build/kvodemo" "$root/usr/lib/kvodemo/kvodemo"
  "$strip" --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/lib/kvodemo/kvodemo"
  install -m 755 packaging/kvodemo-launcher.sh "$root/usr/bin/kvodemo"
  install -m 644 "$run/out.png" "$run/aac.xm" "$root/usr/share/kvodemo/"
  install -m 644 "$run"/data/*.dat "$root/usr/share/kvodemo/data/"
  packaged_unit >"$root/lib/systemd/system/kvodemo.service"
  chmod 644 "$root/lib/systemd/system/kvodemo.service"
  pi_notes | gzip -9n >"$root/usr/share/doc/kvodemo/README.Raspberry-Pi.gz"
  install -m 644 packaging/copyright "$root/usr/share/doc/kvodemo/copyright"
  sed "s/@VERSION@/$version/" packaging/changelog | gzip -9n >"$root/usr/share/doc/kvodemo/changelog.gz"
  gzip -9n <packaging/kvodemo.1 >"$root/usr/share/man/man1/kvodemo.1.gz"
  chmod 644 "$root"/usr/share/doc/kvodemo/* "$root/usr/share/man/man1/kvodemo.1.gz"

  # dpkg-shlibdeps reads the shared-library dependencies of the target's
  # packages (/var/lib/dpkg/info/*:<arch>.symbols) for the linked libraries.
  mkdir -p "$work/debian"
  printf 'Source: kvodemo\n\nPackage: kvodemo\nArchitecture: any\n' >"$work/debian/control"
  local shlibs
  shlibs=$(cd "$work" && eval "$(dpkg-architecture -a"$arch" -s 2>/dev/null)" &&
    dpkg-shlibdeps -O -xkvodemo root/usr/lib/kvodemo/kvodemo | sed -n 's/^shlibs:Depends=//p')
  [[ -n $shlibs ]] || { echo "make-debs: dpkg-shlibdeps found no libraries for $arch" >&2; return 1; }
  rm -rf "$work/debian"

  local size
  size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
  cat >"$root/DEBIAN/control" <<CONTROL
Package: kvodemo
Version: $version
Architecture: $arch
Maintainer: kvodemo developers <kvodemo@users.noreply.example.org>
Installed-Size: $size
Depends: $shlibs, libegl-mesa0, libgl1-mesa-dri
Section: graphics
Priority: optional
Description: real-time audiovisual sprite demo for the Raspberry Pi
 Sixteen scenes of sprites, drawn from one texture atlas with OpenGL ES 1.1,
 follow an original tracker song. The demo runs in a window on an X11
 desktop or full screen on the console display (KMS/DRM), as on Raspberry
 Pi OS Lite; a systemd unit (not enabled) starts it at boot.
CONTROL
  # Debian's armhf is ARMv7: the package refuses an ARMv6 Pi (1, Zero, Zero W).
  [[ $arch != armhf ]] || install -m 755 packaging/armhf-preinst.sh "$root/DEBIAN/preinst"
  (cd "$root" && find usr lib -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
  chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
  dpkg-deb --root-owner-group -Zxz --build "$root" "$out/kvodemo_${version}_$arch.deb" >/dev/null
  echo "make-debs: $out/kvodemo_${version}_$arch.deb  Depends: $shlibs, libegl-mesa0, libgl1-mesa-dri"
  # Errors fail; warnings and notes are shown. (lintian warns about itself as root.)
  local lint status=0
  lint=$(lintian --fail-on error "$out/kvodemo_${version}_$arch.deb" 2>&1) || status=$?
  grep -v 'running with root privileges' <<<"$lint" || true
  [[ $status -eq 0 ]] || { echo "make-debs: lintian found errors in the $arch package" >&2; return 1; }
}

# lintian on one package: its errors and warnings fail, notes are shown.
# (lintian warns about itself as root.)
lint_deb() {
  local lint status=0
  lint=$(lintian --fail-on error,warning "$1" 2>&1) || status=$?
  grep -v 'running with root privileges' <<<"$lint" || true
  [[ $status -eq 0 ]] || { echo "make-debs: lintian found errors or warnings in $1" >&2; return 1; }
}

make_dev_deb() {
  local arch=$1 toolchain=()
  case "$arch" in
    amd64) ;;
    arm64 | armhf) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/linux-$arch.cmake") ;;
    *) echo "make-debs: unknown architecture $arch (amd64, arm64, armhf)" >&2; return 1 ;;
  esac
  local triplet strip
  triplet=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
  strip=strip
  [[ $arch == "$(dpkg --print-architecture)" ]] || strip=$triplet-strip
  local work=$out/$arch root=$out/$arch/dev-root build=$out/$arch/libkvolib-build
  local doc=$root/usr/share/doc/libkvolib-dev
  rm -rf "$root"
  mkdir -p "$root/DEBIAN" "$doc"
  # Without GoogleTest the tree leaves out its tests and benchmarks, and
  # with them every library only they need.
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_INSTALL_LIBDIR="lib/$triplet" ${toolchain[@]+"${toolchain[@]}"} >"$work/libkvolib-build.log" 2>&1 ||
    { echo "make-debs: configuring kvolib for $arch failed (see $work/libkvolib-build.log)" >&2; return 1; }
  cmake --build "$build" -j"$jobs" --target kvolib_platform kvolib kvolib_runtime >>"$work/libkvolib-build.log" 2>&1 ||
    { echo "make-debs: building kvolib for $arch failed (see $work/libkvolib-build.log)" >&2; return 1; }
  DESTDIR="$root" cmake --install "$build" >>"$work/libkvolib-build.log" 2>&1 ||
    { echo "make-debs: installing kvolib for $arch failed (see $work/libkvolib-build.log)" >&2; return 1; }
  local lib
  for lib in "$root/usr/lib/$triplet"/*.a; do
    "$strip" --strip-debug --remove-section=.comment --remove-section=.note --enable-deterministic-archives "$lib"
  done
  install -m 644 packaging/copyright "$doc/copyright"
  sed "s/@VERSION@/$version/" packaging/changelog | gzip -9n >"$doc/changelog.gz"
  [[ -f docs/first-program.md ]] && gzip -9n <docs/first-program.md >"$doc/first-program.md.gz"
  find "$root/usr" -type d -exec chmod 755 {} +
  find "$root/usr" -type f -exec chmod 644 {} +

  local size
  size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
  cat >"$root/DEBIAN/control" <<CONTROL
Package: libkvolib-dev
Source: kvodemo
Version: $version
Architecture: $arch
Multi-Arch: same
Maintainer: kvodemo developers <kvodemo@users.noreply.example.org>
Installed-Size: $size
Depends: libegl-dev, libgles-dev, libx11-dev, libdrm-dev, libgbm-dev, liblodepng-dev, libdeflate-dev
Section: libdevel
Priority: optional
Description: small 2D sprite library on OpenGL ES 1.1 (development files)
 kvolib keeps frames, framesets and sprites in fixed-size pools, loads one
 texture atlas, letterboxes a fixed virtual screen into the window and draws
 every sprite in one call; its runtime owns main() and a 25 ms tic clock with
 key state, for games of one's own on the Raspberry Pi (X11 or the console's
 KMS display). C and C++ programs alike link its static libraries through
 pkg-config (pkg-config --static kvolib) or CMake (find_package(kvolib)).
CONTROL
  (cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
  chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
  local deb=$out/libkvolib-dev_${version}_$arch.deb
  dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
  echo "make-debs: $deb"
  lint_deb "$deb"
}

mkdir -p "$out"
for a in "${archs[@]}"; do
  mkdir -p "$out/$a"
  for p in $packages; do
    case "$p" in
      kvodemo) make_deb "$a" ;;
      libkvolib-dev) make_dev_deb "$a" ;;
      *) echo "make-debs: unknown package $p (kvodemo, libkvolib-dev)" >&2; exit 1 ;;
    esac
  done
done

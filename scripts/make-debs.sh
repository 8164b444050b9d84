#!/usr/bin/env bash
# Makes the Debian packages of the demo from finished builds:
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
# Each package is checked with lintian, and an error from it fails the run.
# Needs dpkg-dev and lintian (installed when missing, as root or through
# sudo) and, for the cross builds, the target's libraries that
# scripts/cross-test.sh installs. KVO_VERSION sets the version (default 0.1.0).
set -euo pipefail
cd "$(dirname "$0")/.."
version=${KVO_VERSION:-0.1.0}
out=build-debs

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

mkdir -p "$out"
for a in "${archs[@]}"; do make_deb "$a"; done

#!/usr/bin/env bash
# The console show on a real kernel: boots Debian 12's own kernel in a
# virtual machine (qemu, TCG; KVM only where a quick probe boots), on a root
# made from Debian's packages by mmdebstrap, installs the package that
# scripts/make-debs.sh built with apt as a user would, and checks the show
# that its unit starts at boot: KMS on virtio-gpu, ALSA on snd-aloop, the
# keyboard from virtio-keyboard. One line per check, then "N passed, N failed".
#   scripts/vm-test.sh            amd64 (build/ and its package, made if missing)
#   scripts/vm-test.sh arm64      the arm64 package under full emulation (slow)
# The root is cached in ~/.cache/kvodemo-vm/<hash of its package list and the
# rig's guest files>/ (KVO_VM_CACHE sets the folder); each run boots a
# copy-on-write layer over it. Work files go to build-vm/<arch>/.
# Needs root (mmdebstrap's chroot, apt) and scripts/install-deps.sh --vm.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
arch=${1:-amd64}
case "$arch" in
  amd64) kernel_pkg=linux-image-amd64 ;;
  arm64) kernel_pkg=linux-image-arm64 ;;
  *) echo "vm-test: unknown architecture $arch (amd64, arm64)" >&2; exit 2 ;;
esac
[[ $(id -u) -eq 0 ]] || { echo "vm-test: needs root (mmdebstrap builds the machine's root)" >&2; exit 1; }
scripts/install-deps.sh --vm

# The package under test, made again when its build is newer; the headless
# references come from build/ (the host's own program).
build=build
[[ $arch == amd64 ]] || build=build-$arch
if [[ ! -x build/kvodemo ]]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j"${JOBS:-$(nproc)}" --target show >/dev/null
fi
[[ -x $build/kvodemo ]] || scripts/cross-test.sh "$arch" >/dev/null
deb=$(ls build-debs/kvodemo_*_"$arch".deb 2>/dev/null | tail -1 || true)
if [[ -z $deb || $build/kvodemo -nt $deb ]]; then
  scripts/make-debs.sh "$arch" >/dev/null
  deb=$(ls build-debs/kvodemo_*_"$arch".deb | tail -1)
fi

work=build-vm/$arch
rm -rf "$work"
mkdir -p "$work/share"
cp "$deb" "$work/share/"

# The machine's root: what the rig needs (chvt from kbd, pkill from procps),
# the kernel, and what the package
# depends on, so that apt installs it there without a network.
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*)//; s/|.*//; s/[[:space:]]//g' | grep . | sort -u)
packages=$(printf '%s\n' systemd systemd-sysv udev kmod procps kbd alsa-utils libdrm-tests initramfs-tools \
  "$kernel_pkg" $depends | sort -u | paste -sd, -)
key=$( (echo "$arch $packages"; cat tests/vm/guest/*) | sha256sum | cut -c1-16)
cache=${KVO_VM_CACHE:-$HOME/.cache/kvodemo-vm}/$key
if [[ ! -f $cache/root.img ]]; then
  echo "vm-test: making the $arch root (once; cached in $cache)"
  rm -rf "$cache" && mkdir -p "$cache"
  g=$top/tests/vm/guest
  mmdebstrap --variant=minbase --arch="$arch" --include="$packages" \
    --customize-hook="echo kvodemo-vm >\"\$1/etc/hostname\"" \
    --customize-hook="printf '/dev/vda / ext4 defaults 0 1\nhost /mnt/host 9p trans=virtio,version=9p2000.L,msize=262144,nofail 0 0\n' >\"\$1/etc/fstab\"" \
    --customize-hook="mkdir -p \"\$1/mnt/host\" \"\$1/usr/local/sbin\"" \
    --customize-hook="install -m 755 $g/rig-agent \"\$1/usr/local/sbin/rig-agent\"" \
    --customize-hook="install -m 644 $g/rig-agent.service \"\$1/etc/systemd/system/\"" \
    --customize-hook="install -m 644 $g/rig-modules.conf \"\$1/etc/modules-load.d/rig.conf\"" \
    --customize-hook="chroot \"\$1\" systemctl enable rig-agent.service" \
    --customize-hook="cp -L \"\$1\"/boot/vmlinuz-* $cache/vmlinuz && cp -L \"\$1\"/boot/initrd.img-* $cache/initrd.img" \
    bookworm "$cache/root" >"$cache/mmdebstrap.log" 2>&1 ||
    { tail -20 "$cache/mmdebstrap.log" >&2; echo "vm-test: mmdebstrap failed ($cache/mmdebstrap.log)" >&2; exit 1; }
  mke2fs -q -t ext4 -E root_owner=0:0 -L root -d "$cache/root" "$cache/root.img.new" 3G >/dev/null
  rm -rf "$cache/root"
  mv "$cache/root.img.new" "$cache/root.img"
  echo "$packages" | tr , '\n' >"$cache/packages"
fi
qemu-img create -q -f qcow2 -b "$cache/root.img" -F raw "$work/disk.qcow2"

# The rig's tools that run inside the machine, built for it.
cc=gcc
[[ $arch == amd64 ]] || cc=aarch64-linux-gnu-gcc
for t in scanout record; do
  "$cc" -O2 -Wall -Werror -o "$work/share/$t" "tests/vm/tools/$t.c" \
    $(pkg-config --cflags libdrm) -ldrm -lasound
done

# The headless reference the picture and the sound are compared with.
exec /usr/bin/python3 tests/vm/rig.py --arch "$arch" --cache "$cache" --work "$work" \
  --deb "$(basename "$deb")" --build build

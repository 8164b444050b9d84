#!/usr/bin/env bash
# Installs the Debian packages the project needs and that are missing.
#   scripts/install-deps.sh          what building and running needs
#   scripts/install-deps.sh --capture   that, plus ffmpeg to record the show
#   scripts/install-deps.sh --test   that, plus what the tests need
#   scripts/install-deps.sh --vm     that, plus what scripts/vm-test.sh needs
#   scripts/install-deps.sh --list [--capture|--test|--vm]
#                                    prints the apt-get line for all of them,
#                                    installed or not, and installs nothing
# As root it runs apt-get; otherwise through sudo when that works without a
# terminal prompt or from one; otherwise it prints the apt-get line and fails.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  liblodepng-dev libdeflate-dev libmikmod-dev libpulse-dev libasound2-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libx11-dev libdrm-dev libgbm-dev
)
list=0
if [[ "${1:-}" == "--list" ]]; then
  list=1
  shift
fi
case "${1:-}" in
  "" | --capture | --test | --vm) ;;
  *)
    echo "install-deps.sh: unknown option \"$1\" (valid: --list, --capture, --test, --vm)" >&2
    exit 2
    ;;
esac
if [[ "${1:-}" == "--capture" ]]; then
  packages+=(ffmpeg)
fi
if [[ "${1:-}" == "--test" ]]; then
  packages+=(
    googletest libgtest-dev libbenchmark-dev libsdl2-dev valgrind
    xvfb x11-apps xauth
    xmp openmpt123 libopenmpt-dev sox ffmpeg imagemagick python3
    clang libclang-rt-14-dev dpkg-dev
    pulseaudio pulseaudio-utils pipewire-bin pipewire-pulse wireplumber dbus-daemon
  )
fi

if [[ "${1:-}" == "--vm" ]]; then
  # The virtual machine of scripts/vm-test.sh: its root, the emulators, the
  # guest's tools (DRM read-back, ALSA recorder) and the sound comparison;
  # ffmpeg for the headless reference capture.
  packages+=(
    mmdebstrap qemu-system-x86 qemu-system-arm qemu-utils e2fsprogs
    libdrm-dev libasound2-dev dpkg-dev lintian python3 python3-numpy ffmpeg
  )
fi

if [[ $list -eq 1 ]]; then
  echo "sudo apt-get install ${packages[*]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

line="apt-get update && apt-get install -y ${missing[*]}"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if [[ $(id -u) -eq 0 ]]; then
  apt-get update -qq && apt-get install -y -qq "${missing[@]}"
elif command -v sudo >/dev/null 2>&1 && { sudo -n true 2>/dev/null || [[ -t 0 ]]; }; then
  sudo DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
else
  echo "These packages are missing; install them as root with:" >&2
  echo "  $line" >&2
  exit 1
fi

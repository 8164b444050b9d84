#!/bin/sh
# preinst of the armhf package: Debian's armhf is ARMv7, and on the ARMv6 of
# a Pi 1, Zero or Zero W (ARM1176) the program would die of an illegal
# instruction at its first start. Refuse to install there, in one line.
# KVO_CPUINFO names another cpuinfo file (the package's tests).
set -e
case "$1" in
  install | upgrade) ;;
  *) exit 0 ;;
esac
cpuinfo=${KVO_CPUINFO:-/proc/cpuinfo}
[ -r "$cpuinfo" ] || exit 0
# A 32-bit kernel names the processor (model name, or Processor on old
# kernels) "ARMv6-compatible processor ... (v6l)"; the CPU part 0xb76 is the
# ARM1176 (0xb36 ARM1136, 0xb56 ARM1156, 0xb02 ARM11 MPCore) whatever the
# name says. Its "CPU architecture" line reads 7 even there, so not that.
if grep -Eiq '^(model name|processor)[[:space:]]*:.*(armv6|\(v6l\))' "$cpuinfo" ||
  grep -Eiq '^CPU part[[:space:]]*:[[:space:]]*0xb(76|36|56|02)[[:space:]]*$' "$cpuinfo"; then
  echo "kvodemo: this package needs an ARMv7 processor (Pi 2 or later, Zero 2 W); on this ARMv6 Pi (1, Zero, Zero W) build the demo from source instead: ./run in its source folder" >&2
  exit 1
fi
exit 0

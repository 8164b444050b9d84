# Cross build for 32-bit ARM Linux, Debian's armhf (ARMv7, hard float:
# Raspberry Pi 2 and later on 32-bit Raspberry Pi OS) with Debian's cross
# compiler and the armhf -dev packages of a multiarch system:
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/linux-armhf.cmake
set(KVO_CROSS_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(KVO_CROSS_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

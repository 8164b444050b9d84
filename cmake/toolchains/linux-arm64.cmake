# Cross build for 64-bit ARM Linux (Raspberry Pi 3, 4, 5 on 64-bit Raspberry
# Pi OS) with Debian's cross compiler and the arm64 -dev packages of a
# multiarch system:  cmake -S . -B build-arm64 \
#   -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/linux-arm64.cmake
set(KVO_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KVO_CROSS_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

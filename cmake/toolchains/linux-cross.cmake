# What the ARM toolchain files share: Debian's cross compilers
# (g++-<triplet>), libraries and pkg-config files of the target architecture
# from multiarch folders (/usr/lib/<triplet>), and qemu-user to run the
# target's programs on the build machine: the asset makers during the build
# and the tests under CTest.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${KVO_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${KVO_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${KVO_CROSS_TRIPLET})

# The target's programs run through the emulator: CMake puts it before
# custom commands that run a built program and before tests.
find_program(KVO_CROSS_EMULATOR ${KVO_CROSS_QEMU})
if(KVO_CROSS_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KVO_CROSS_EMULATOR})
endif()

# Headers and libraries of the target only; programs (cmake, python) of the
# build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KVO_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config reads the target's .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${KVO_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

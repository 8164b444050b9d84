# `cmake --install` puts kvolib into a prefix for other programs: the public
# headers (include/kvolib/), the three static libraries, a CMake package
# (find_package(kvolib), kvolib::kvolib) and a pkg-config file (kvolib.pc).
# Both describe the same link: runtime, core, platform, then EGL, GLESv1_CM,
# X11, libdrm, gbm, LodePNG, the C++ runtime, libm and threads; a C program
# links with gcc. Neither names a folder of the machine that built them:
# the .pc file finds its prefix from its own place, and the libraries
# beneath are found where the user's machine keeps them.
#
# Static rather than shared: the pools are global arrays whose sizes and
# records are read by programs directly (any change to them would be a new
# ABI), the runtime holds main(), and a Pi game is most easily copied as one
# program. Hence Libs.private, read by `pkg-config --static`.
include(CMakePackageConfigHelpers)

# The project's one version, as the Debian packages have it (also in the
# browser's build, a project of its own).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../../VERSION KVOLIB_VERSION LIMIT_COUNT 1)
set(KVOLIB_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kvolib)

install(FILES ${KVOLIB_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kvolib)
install(TARGETS kvolib_platform kvolib kvolib_runtime kvolib_program EXPORT kvolibTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT kvolibTargets NAMESPACE kvolib:: DESTINATION ${KVOLIB_CMAKE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/kvolibConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/kvolibConfig.cmake INSTALL_DESTINATION ${KVOLIB_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/kvolibConfigVersion.cmake
  VERSION ${KVOLIB_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kvolibConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/kvolibConfigVersion.cmake DESTINATION ${KVOLIB_CMAKE_DIR})

# The .pc file finds its prefix from its own place, so that the copy works in
# whatever prefix `cmake --install --prefix` puts it.
file(RELATIVE_PATH KVOLIB_PC_TO_PREFIX
  /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" KVOLIB_PC_TO_PREFIX "${KVOLIB_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/kvolib.pc.in ${CMAKE_CURRENT_BINARY_DIR}/kvolib.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kvolib.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

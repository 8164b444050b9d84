# `cmake --install` puts kvolib into a prefix for other programs: the public
# headers, the three static libraries, a CMake package (find_package(kvolib),
# kvolib::kvolib) and a pkg-config file (kvolib.pc). Both describe the same
# link: runtime, core, platform, then EGL, GLESv1_CM, X11, libdrm, gbm,
# LodePNG and libm.
include(CMakePackageConfigHelpers)

set(KVOLIB_VERSION 1.0.0)
set(KVOLIB_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kvolib)

install(FILES ${KVOLIB_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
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
get_filename_component(KVOLIB_LODEPNG_DIR ${LODEPNG_LIBRARY} DIRECTORY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kvolib.pc.in ${CMAKE_CURRENT_BINARY_DIR}/kvolib.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kvolib.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

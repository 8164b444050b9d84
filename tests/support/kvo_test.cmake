# Included by every test folder's CMakeLists.txt: GoogleTest, and what a
# sanitized build's tests need in their environment.
include(GoogleTest)
find_package(GTest REQUIRED)

# For the tests' PROPERTIES. GL and window-system drivers keep allocations
# for the process's life: a sanitized build's leak check skips them
# (scripts/lsan.supp, driver-internal only), as ./test also asks. The leak
# checker does not follow __tls_get_addr: with the GL driver's libraries
# loaded it would read a stale dynamic-TLS record and crash at exit (seen
# depending on where the build lies), so thread-local roots of dlopen()ed
# libraries are not scanned.
set(KVO_TEST_ENVIRONMENT "")
if(KVO_SANITIZE)
  set(KVO_TEST_ENVIRONMENT ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0")
endif()

# How much longer a bound that catches a hang is in this build
# (tests/support/time_bound.h): a cross build's tests run under qemu.
if(CMAKE_CROSSCOMPILING)
  add_compile_definitions(KVO_TEST_EMULATED=1)
endif()
if(KVO_SANITIZE)
  add_compile_definitions(KVO_TEST_SANITIZED=1)
endif()

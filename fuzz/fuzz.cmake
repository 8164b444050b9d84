# Injected right after project(kvo) by scripts/fuzz.sh and scripts/fuzz-check.sh:
#   cmake -S . -B build-fuzz -DCMAKE_PROJECT_kvo_INCLUDE=fuzz/fuzz.cmake \
#         -DKVO_SANITIZE=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
# Every target of the project gets libFuzzer's coverage instrumentation (the
# sanitizers come from KVO_SANITIZE), and the fuzz targets are added.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "the fuzz build needs clang (libFuzzer): -DCMAKE_CXX_COMPILER=clang++")
endif()
add_compile_options(-fsanitize=fuzzer-no-link -gline-tables-only)
# Read at the end of the top-level CMakeLists.txt, once the project's own
# targets and options exist (a deferred call cannot add a subdirectory; the
# file works as either).
# The path is spelled out now: a deferred call expands its arguments late.
set(FUZZ_LIST_FILE ${CMAKE_CURRENT_LIST_DIR}/CMakeLists.txt)
cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL include [[${FUZZ_LIST_FILE}]])")

// Time bounds in the tests. A test bounds time only to catch a hang, never
// to judge speed: the tests also run on a loaded 2-core machine, sanitized,
// and under an emulator, where everything takes several times as long.
// HangSeconds(s) is s times this build's factor: 1 natively, 3 in a
// sanitized build, 10 in a cross build (its tests run under qemu), and that
// times KVO_TEST_TIME_SCALE when it is set (a slower machine still).
// Header-only: every test folder's targets get the build's definitions
// from kvo_test.cmake.
#ifndef TESTS_SUPPORT_TIME_BOUND_H
#define TESTS_SUPPORT_TIME_BOUND_H

#include <stdlib.h>

namespace kvo_test {

inline double TimeScale() {
  double scale = 1;
#if defined(KVO_TEST_SANITIZED)
  scale *= 3;
#endif
#if defined(KVO_TEST_EMULATED)
  scale *= 10;
#endif
  if (const char *v = getenv("KVO_TEST_TIME_SCALE")) {
    const double more = atof(v);
    if (more >= 1) scale *= more;
  }
  return scale;
}

inline double HangSeconds(double seconds) { return seconds * TimeScale(); }
inline int HangMs(double ms) { return (int)(ms * TimeScale()); }

}  // namespace kvo_test

#endif

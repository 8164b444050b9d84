// KVO_CAPTURE, KVO_FPS, KVO_FRAMES and KVO_CAPTURE_THREADS.
#include "capture_settings.h"

#include <errno.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include "kvolib_message.h"

// The cores this process may run on (a taskset counts), at most 8: more
// PNG writers than that gain little and take the show's renderer's cores.
static int default_threads(void) {
#ifdef __EMSCRIPTEN__
  long n = 1;  // a page records nothing; no affinity to ask about
#else
  cpu_set_t set;
  long n = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set)
                                                       : sysconf(_SC_NPROCESSORS_ONLN);
#endif
  if (n < 1) n = 1;
  return n > 8 ? 8 : (int)n;
}

bool capture_read_settings(CaptureSettings *out) {
  const char *d = getenv("KVO_CAPTURE");
  if (!d || !*d) return false;
  if (const char *f = getenv("KVO_FPS")) {
    char *end = nullptr;
    long v = strtol(f, &end, 10);
    if (end == f || *end != '\0' || v <= 0 || v > 1000)
      kvo_die(2, "KVO_FPS \"%s\" is not a frame rate from 1 to 1000", f);
    out->fps = (uint32_t)v;
  }
  // The runtime ends the run after KVO_FRAMES frames (and refuses a bad
  // value, one too large to count too); here it only shortens the length
  // the progress line counts to.
  if (const char *n = getenv("KVO_FRAMES")) {
    char *end = nullptr;
    errno = 0;
    long v = strtol(n, &end, 10);
    if (end != n && *end == '\0' && v > 0 && errno != ERANGE) out->frames = (uint64_t)v;
  }
  out->threads = default_threads();
  if (const char *t = getenv("KVO_CAPTURE_THREADS")) {
    char *end = nullptr;
    long v = strtol(t, &end, 10);
    if (end == t || *end != '\0' || v < 1 || v > 64)
      kvo_die(2, "KVO_CAPTURE_THREADS \"%s\" is not a thread count from 1 to 64", t);
    out->threads = (int)v;
  }
  out->dir = d;
  while (out->dir.size() > 1 && out->dir.back() == '/') out->dir.pop_back();
  return true;
}

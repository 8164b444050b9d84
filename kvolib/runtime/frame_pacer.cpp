// The frame clock: see frame_pacer.h.
#include "frame_pacer.h"

#include <errno.h>
#include <stdlib.h>
#include <time.h>

#include "kvolib_message.h"

static const uint64_t kNsPerSecond = 1000000000ull;

bool kvo_pacer_rate_from_env(uint32_t *hz) {
  const char *v = getenv("KVO_HZ");
  *hz = 60;
  if (!v || !*v) return true;
  char *end = nullptr;
  errno = 0;
  long n = strtol(v, &end, 10);
  if (end == v || *end != '\0' || errno != 0 || n < 0 || n > 1000) {
    kvo_say("KVO_HZ \"%s\" is not a frame rate from 1 to 1000 (or 0 for unpaced)", v);
    return false;
  }
  *hz = (uint32_t)n;
  return true;
}

// Frame k of the cadence, counted from its start without accumulating the
// period's rounding.
static uint64_t due(const kvo_frame_pacer *p, uint64_t k) {
  return p->start_ns + (k / p->hz) * kNsPerSecond + (k % p->hz) * kNsPerSecond / p->hz;
}

uint64_t kvo_pacer_next(kvo_frame_pacer *p, uint64_t now_ns) {
  if (p->hz == 0) return now_ns;
  if (!p->started || now_ns >= due(p, p->frame + 1)) {
    // The first frame, or a whole period late: from now on, no catching up.
    p->started = true;
    p->start_ns = now_ns;
    p->frame = 0;
  }
  return due(p, p->frame++);
}

uint64_t kvo_monotonic_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * kNsPerSecond + (uint64_t)ts.tv_nsec;
}

void kvo_sleep_until(uint64_t when_ns, const volatile sig_atomic_t *stop) {
  struct timespec ts;
  ts.tv_sec = (time_t)(when_ns / kNsPerSecond);
  ts.tv_nsec = (long)(when_ns % kNsPerSecond);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    if (stop && *stop) return;
  }
}

/*
 * Times a program's frame function. Run plays the warm-up frames from number 0, then passes the
 * next number to sprites_measured_frames, which reads three clocks around its loop and turns their
 * differences into a Result. The numbering has no gap, so the sprites move on from where the
 * warm-up left them. WriteRgba and Print put out a dumped picture and the result line.
 */
#include "measure.h"

#include <errno.h>
#include <time.h>

namespace sprites {

static double Seconds(clockid_t clock) {
  struct timespec ts;
  clock_gettime(clock, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

extern "C" __attribute__((noinline)) Result sprites_measured_frames(FrameFn frame, int first, const Options &o) {
  const double wall0 = Seconds(CLOCK_MONOTONIC), cpu0 = Seconds(CLOCK_THREAD_CPUTIME_ID),
               all0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  int n = 0;
  double wall = wall0;
  for (;;) {
    frame(first + n);
    n++;
    // The limit is tested after the frame, so n is at least 1 when it divides below.
    if (o.frames > 0) {
      if (n >= o.frames) break;
    } else if ((wall = Seconds(CLOCK_MONOTONIC)) - wall0 >= o.seconds) {
      break;
    }
  }
  // A counted run leaves wall at wall0 until here; without this reading its elapsed time would be
  // zero.
  wall = Seconds(CLOCK_MONOTONIC);
  const double cpu = Seconds(CLOCK_THREAD_CPUTIME_ID), all = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  return {n / (wall - wall0), (cpu - cpu0) * 1000.0 / n, (all - all0) * 1000.0 / n, n};
}

Result Run(FrameFn frame, const Options &o) {
  // Warm-up: o.warmup frames, cut short after half the measured time (the
  // slow programs), but never before the frame that is dumped.
  const double start = Seconds(CLOCK_MONOTONIC);
  int t = 0;
  while (t < o.warmup && (t <= o.dump_frame || Seconds(CLOCK_MONOTONIC) - start < o.seconds / 2)) frame(t++);
  if (o.frames > 0) {  // a counted run (callgrind) warms up exactly
    while (t < o.warmup) frame(t++);
  }
  return sprites_measured_frames(frame, t, o);
}

bool WriteRgba(const char *path, const unsigned char *rgba, int w, int h) {
  FILE *f = fopen(path, "wb");
  if (!f) {
    fprintf(stderr, "sprites: cannot write %s: %s\n", path, strerror(errno));
    return false;
  }
  const size_t bytes = (size_t)w * h * 4;
  const bool ok = fwrite(rgba, 1, bytes, f) == bytes;
  // fclose comes first in the test so that the file is closed after a short write too.
  if (fclose(f) != 0 || !ok) {
    fprintf(stderr, "sprites: writing %s failed\n", path);
    return false;
  }
  return true;
}

void Print(const Result &r) {
  printf("fps=%.2f thread_ms=%.4f process_ms=%.4f frames=%d\n", r.fps, r.thread_ms_per_frame, r.process_ms_per_frame,
         r.frames);
}

}  // namespace sprites

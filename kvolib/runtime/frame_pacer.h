// The frame clock of a layer whose buffer swap does not wait for the
// display: frames are due at fixed instants of CLOCK_MONOTONIC, start + k
// periods, so that the rate does not drift however long the show runs. A
// frame that comes late is started at once; one late by a whole period or
// more starts the cadence afresh from now rather than running a burst of
// frames to catch up.
#ifndef KVOLIB_RUNTIME_FRAME_PACER_H
#define KVOLIB_RUNTIME_FRAME_PACER_H

#include <signal.h>
#include <stdint.h>

struct kvo_frame_pacer {
  uint32_t hz = 0;         // frames per second; 0: unpaced
  uint64_t start_ns = 0;   // the instant of frame 0 of the cadence
  uint64_t frame = 0;      // the next frame of the cadence
  bool started = false;
};

// Reads KVO_HZ: unset or empty 60, "0" unpaced, else 1 to 1000 frames a
// second. Returns false after one line when the value is anything else.
bool kvo_pacer_rate_from_env(uint32_t *hz);

// The instant (ns of CLOCK_MONOTONIC) the next frame is due, given the time
// now; advances the cadence by one frame.
uint64_t kvo_pacer_next(kvo_frame_pacer *p, uint64_t now_ns);

uint64_t kvo_monotonic_ns(void);

// Sleeps until the instant (CLOCK_MONOTONIC). Returns early when a signal
// arrives and *stop is then nonzero.
void kvo_sleep_until(uint64_t when_ns, const volatile sig_atomic_t *stop);

#endif

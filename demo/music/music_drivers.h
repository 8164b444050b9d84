// The music's own libmikmod drivers, used by playxm (music_clock.cpp,
// music_capture.cpp).
#ifndef DEMO_MUSIC_DRIVERS_H
#define DEMO_MUSIC_DRIVERS_H

#include <mikmod.h>
#include <stdint.h>
#include <time.h>

#include "playxm.h"

// Mixes into nothing, at the pace of CLOCK_MONOTONIC: every update mixes
// the sample frames due (MUSIC_RATE, stereo, 16-bit) since the last one and
// throws them away, so that the song advances as it would with sound.
extern MDRIVER music_clock_driver;

// Mixes exactly the frames asked for with xmcapture_request into memory.
extern MDRIVER music_capture_driver;

// Nonzero after xmcapture_begin().
int music_capture_requested(void);

// The sample frames of the last xmcapture_request, once: a second call for
// the same request gives 0 (the silent clock counts each request once).
uint32_t music_capture_take_request(void);

// MUSIC_RATE sample frames from start to now on CLOCK_MONOTONIC (0 before
// start), counted from whole seconds and nanoseconds apart so that the
// count cannot overflow however long the program runs.
uint64_t music_frames_since(const struct timespec *start);

// Registers drv (once) and initialises libmikmod with it; 0 on success.
// The drivers' shared table and format are mixer_driver.h's.
int music_init_with(MDRIVER *drv);

#endif

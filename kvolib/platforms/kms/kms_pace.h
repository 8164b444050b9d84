// Frames no faster than the mode's rate on a display whose flips do not
// wait for a vblank. A real display answers a page flip at the vblank, with
// the vblank's number, so the answers come a refresh period apart and the
// frame loop keeps the mode's rate by itself. virtio-gpu (a virtual
// machine's screen) keeps no vblank count (every answer says 0) and answers
// at once: there the show would flip as fast as it can draw, so each frame
// waits for its turn on the mode's clock. Decided from the answers alone,
// with no question to the driver.
#ifndef KVOLIB_PLATFORM_KMS_PACE_H
#define KVOLIB_PLATFORM_KMS_PACE_H

#include <stdint.h>

struct kms_pace_t {
  uint64_t period_ns = 0;   // the mode's refresh period; 0: unknown, no pacing
  uint64_t last_ns = 0;     // when the last frame went out (after its wait); 0: none yet
  uint32_t last_vblank = 0; // the vblank number the last answer gave
};

// The refresh period of a mode: from its pixel clock (kHz) and totals where
// they are known (59.94 Hz is not 60), else from its rounded refresh.
uint64_t kms_pace_period_ns(uint32_t clock_khz, uint32_t htotal, uint32_t vtotal,
                            uint32_t vrefresh_hz);

// A flip answered at now_ns (CLOCK_MONOTONIC) with the vblank number
// vblank: the time until which the next frame waits, or 0 for no wait.
// An answer whose vblank number moved on came from a display that counts
// its vblanks, and is never waited after; one with the same number as the
// one before is paced: the frame goes out one period after the last.
uint64_t kms_pace_answered(kms_pace_t *pace, uint32_t vblank, uint64_t now_ns);

// The mode changed or the screen came back: start again, nothing to wait for.
void kms_pace_restart(kms_pace_t *pace, uint64_t period_ns);

#endif

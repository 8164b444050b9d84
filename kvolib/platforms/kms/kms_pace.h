// Frames no faster than the mode's rate on a display whose flips do not
// wait for a vblank. A real display answers a page flip at the vblank, so
// the answers come a refresh period apart and the frame loop keeps the
// mode's rate by itself; virtio-gpu (a virtual machine's screen) answers at
// once, and the show would flip as fast as it can draw. Decided from the
// times the flips were answered, with no question to the driver.
#ifndef KVOLIB_PLATFORM_KMS_PACE_H
#define KVOLIB_PLATFORM_KMS_PACE_H

#include <stdint.h>

// The time (CLOCK_MONOTONIC ns) until which to wait after a flip answered
// at now_ns, the previous one's time (after its wait) being last_ns (0:
// none yet), on a mode of refresh_hz (0: unknown). 0 when there is nothing
// to wait for: the answer came at least three quarters of a period after
// the previous one, as a vblank's does. Otherwise the previous one's time
// plus one period.
uint64_t kms_pace_until(uint64_t last_ns, uint64_t now_ns, uint32_t refresh_hz);

#endif

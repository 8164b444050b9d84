// Frames no faster than the mode's rate (see kms_pace.h).
#include "kms_pace.h"

uint64_t kms_pace_period_ns(uint32_t clock_khz, uint32_t htotal, uint32_t vtotal,
                            uint32_t vrefresh_hz) {
  if (clock_khz && htotal && vtotal) return (uint64_t)htotal * vtotal * 1000000ull / clock_khz;
  return vrefresh_hz ? 1000000000ull / vrefresh_hz : 0;
}

uint64_t kms_pace_answered(kms_pace_t *p, uint32_t vblank, uint64_t now_ns) {
  const bool first = p->last_ns == 0;
  const bool counted = !first && vblank != p->last_vblank;
  p->last_vblank = vblank;
  // The first answer, a display that counts its vblanks, no period known,
  // or a clock that went back: the frame goes out as it comes.
  if (first || counted || p->period_ns == 0 || now_ns < p->last_ns) {
    p->last_ns = now_ns;
    return 0;
  }
  const uint64_t turn = p->last_ns + p->period_ns;
  if (now_ns >= turn) {  // a late frame: the clock starts again from it
    p->last_ns = now_ns;
    return 0;
  }
  p->last_ns = turn;
  return turn;
}

void kms_pace_restart(kms_pace_t *p, uint64_t period_ns) {
  p->period_ns = period_ns;
  p->last_ns = 0;
  p->last_vblank = 0;
}

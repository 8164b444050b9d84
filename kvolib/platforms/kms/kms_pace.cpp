// Frames no faster than the mode's rate (see kms_pace.h).
#include "kms_pace.h"

uint64_t kms_pace_until(uint64_t last_ns, uint64_t now_ns, uint32_t refresh_hz) {
  if (refresh_hz == 0 || last_ns == 0 || now_ns < last_ns) return 0;
  const uint64_t period = 1000000000ull / refresh_hz;
  if (now_ns - last_ns >= period * 3 / 4) return 0;
  return last_ns + period;
}

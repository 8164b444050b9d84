// Pacing by the clock where flips are answered at once (virtio-gpu), and
// none where the display answers them at its vblanks.
#include <gtest/gtest.h>

#include "kms_pace.h"

namespace {

const uint64_t kMs = 1000000;

TEST(KmsPace, WaitsOnlyForAnAnswerThatCameTooSoon) {
  struct Case {
    const char *what;
    uint64_t last, now;
    uint32_t hz;
    uint64_t until;
  } cases[] = {
      {"the first flip", 0, 5 * kMs, 75, 0},
      {"a vblank later (75 Hz: 13.3 ms)", 100 * kMs, 100 * kMs + 13333333, 75, 0},
      {"two vblanks later (a late frame)", 100 * kMs, 126 * kMs, 75, 0},
      {"answered at once", 100 * kMs, 101 * kMs, 75, 100 * kMs + 13333333},
      {"answered at once, 60 Hz", 100 * kMs, 102 * kMs, 60, 100 * kMs + 16666666},
      {"just under three quarters of a period", 100 * kMs, 109 * kMs, 75, 100 * kMs + 13333333},
      {"at three quarters of a period", 100 * kMs, 110 * kMs, 75, 0},
      {"no refresh known", 100 * kMs, 101 * kMs, 0, 0},
      {"a clock that went back", 100 * kMs, 99 * kMs, 75, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(kms_pace_until(c.last, c.now, c.hz), c.until) << c.what;
}

// Flips answered at once, one after the other as fast as they come: with
// each wait done, they go out at the mode's rate.
TEST(KmsPace, ImmediateAnswersComeOutAtTheModesRate) {
  uint64_t now = 1000 * kMs, last = 0;
  const int flips = 750;  // 10 s at 75 Hz
  const uint64_t first = now;
  for (int i = 0; i < flips; i++) {
    now += kMs / 2;  // drawn and answered in half a millisecond
    const uint64_t until = kms_pace_until(last, now, 75);
    if (until > now) now = until;
    last = now;
  }
  const double seconds = (double)(last - first) / 1e9;
  EXPECT_NEAR((flips - 1) / seconds, 75.0, 0.2);
}

}  // namespace

// Pacing by the mode's clock where flips are answered at once with no
// vblank count (virtio-gpu), and none where the display answers at its
// vblanks.
#include <gtest/gtest.h>

#include "kms_pace.h"

namespace {

const uint64_t kMs = 1000000;
const uint64_t k75Hz = 13333333;

TEST(KmsPace, WaitsOnlyAfterAnAnswerWithNoVblankCount) {
  struct Case {
    const char *what;
    uint64_t period, last;
    uint32_t last_vblank, vblank;
    uint64_t now, until;
  } cases[] = {
      {"the first flip", k75Hz, 0, 0, 0, 5 * kMs, 0},
      {"answered at once, no vblank count", k75Hz, 100 * kMs, 0, 0, 101 * kMs, 100 * kMs + k75Hz},
      {"answered late in the period, no vblank count", k75Hz, 100 * kMs, 0, 0, 112 * kMs,
       100 * kMs + k75Hz},
      {"after its turn (a late frame)", k75Hz, 100 * kMs, 0, 0, 126 * kMs, 0},
      {"a display that counts vblanks", k75Hz, 100 * kMs, 41, 42, 101 * kMs, 0},
      {"a counting display, a frame late", k75Hz, 100 * kMs, 41, 43, 126 * kMs, 0},
      {"no period known", 0, 100 * kMs, 0, 0, 101 * kMs, 0},
      {"a clock that went back", k75Hz, 100 * kMs, 0, 0, 99 * kMs, 0},
  };
  for (const Case &c : cases) {
    kms_pace_t p;
    p.period_ns = c.period;
    p.last_ns = c.last;
    p.last_vblank = c.last_vblank;
    EXPECT_EQ(kms_pace_answered(&p, c.vblank, c.now), c.until) << c.what;
  }
}

// Flips answered at once with no vblank count, as fast as the show draws:
// whatever a frame takes under the period, they go out at the mode's rate.
TEST(KmsPace, ImmediateAnswersComeOutAtTheModesRate) {
  for (uint64_t draw : {kMs / 2, 5 * kMs, 11 * kMs, 13 * kMs}) {
    kms_pace_t p;
    kms_pace_restart(&p, k75Hz);
    uint64_t now = 1000 * kMs, first = 0, last = 0;
    const int flips = 750;  // 10 s at 75 Hz
    for (int i = 0; i < flips; i++) {
      now += draw;  // drawn, flipped and answered
      if (!first) first = now;
      last = now;
      const uint64_t until = kms_pace_answered(&p, 0, now);
      if (until > now) now = until;
    }
    const double seconds = (double)(last - first) / 1e9;
    EXPECT_NEAR((flips - 1) / seconds, 75.0, 0.3) << "frames drawn in " << draw / 1e6 << " ms";
  }
}

// A display that answers at its vblanks is never held up, even where the
// mode's rounded rate is above its real one or the answers jitter.
TEST(KmsPace, AnswersAtVblanksAreNeverWaitedAfter) {
  kms_pace_t p;
  kms_pace_restart(&p, kms_pace_period_ns(0, 0, 0, 60));  // told 60, runs at 59.94
  const uint64_t real_period = 16683350;
  for (uint32_t n = 1; n <= 600; n++) {
    const uint64_t answered = 1000 * kMs + n * real_period + (n % 3) * 200000;  // 0-0.4 ms late
    EXPECT_EQ(kms_pace_answered(&p, 5000 + n, answered), 0u) << "vblank " << n;
  }
}

TEST(KmsPace, PeriodFromTheModesClock) {
  EXPECT_EQ(kms_pace_period_ns(148352, 2200, 1125, 60), 16683293u);  // 1080p at 59.94 Hz
  EXPECT_EQ(kms_pace_period_ns(0, 0, 0, 75), k75Hz);
  EXPECT_EQ(kms_pace_period_ns(0, 0, 0, 0), 0u);
}

}  // namespace

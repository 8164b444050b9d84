// The frame pacer: frames due at start + k periods, no drift, no bursts;
// and KVO_HZ.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "frame_pacer.h"
#include "kvolib_message.h"
#include "support/capture.h"
#include "support/environment.h"

namespace {

const uint64_t kSecond = 1000000000ull;
const uint64_t kStart = 5 * kSecond;

TEST(PacerTest, TenMinutesOfFramesEndOnTheSecond) {
  kvo_frame_pacer p;
  p.hz = 60;
  uint64_t due = 0;
  // Frames that take no time: each is started at the instant it is due.
  uint64_t now = kStart;
  for (int i = 0; i <= 60 * 600; i++) now = due = kvo_pacer_next(&p, now);
  EXPECT_EQ(due, kStart + 600 * kSecond);
}

TEST(PacerTest, ALateFrameKeepsTheCadence) {
  kvo_frame_pacer p;
  p.hz = 50;  // 20 ms
  EXPECT_EQ(kvo_pacer_next(&p, kStart), kStart);
  // Frame 1 was due at 20 ms; the loop comes back at 35 ms: it runs at
  // once, and frame 2 is still due at 40 ms.
  EXPECT_EQ(kvo_pacer_next(&p, kStart + 35000000), kStart + 20000000);
  EXPECT_EQ(kvo_pacer_next(&p, kStart + 36000000), kStart + 40000000);
}

TEST(PacerTest, AFrameAWholePeriodLateStartsAfreshWithoutABurst) {
  kvo_frame_pacer p;
  p.hz = 50;
  kvo_pacer_next(&p, kStart);
  kvo_pacer_next(&p, kStart + 1000000);  // frame 1, due at 20 ms
  // A stall of half a second: one frame now, the next a period later,
  // not the 24 frames that were missed.
  const uint64_t late = kStart + 520000000;
  EXPECT_EQ(kvo_pacer_next(&p, late), late);
  EXPECT_EQ(kvo_pacer_next(&p, late + 1000000), late + 20000000);
  EXPECT_EQ(kvo_pacer_next(&p, late + 21000000), late + 40000000);
}

TEST(PacerTest, UnpacedFramesAreDueAtOnce) {
  kvo_frame_pacer p;
  p.hz = 0;
  EXPECT_EQ(kvo_pacer_next(&p, kStart), kStart);
  EXPECT_EQ(kvo_pacer_next(&p, kStart + 1), kStart + 1);
}

struct RateCase {
  const char *name, *value;
  bool ok;
  uint32_t hz;
};

const RateCase kRates[] = {
    {"Unset", nullptr, true, 60},   {"Empty", "", true, 60},       {"Zero", "0", true, 0},
    {"OneFortyFour", "144", true, 144}, {"Thousand", "1000", true, 1000},
    {"TooFast", "1001", false, 0},  {"Negative", "-5", false, 0},  {"Text", "fast", false, 0},
    {"TrailingText", "60Hz", false, 0}, {"Huge", "99999999999999999999", false, 0},
};

class RateTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(RateTest, ReadsKvoHz) {
  const RateCase &c = GetParam();
  if (c.value) kvo_test::ResetEnvironment({{"KVO_HZ", c.value}});
  else kvo_test::ResetEnvironment();
  uint32_t hz = 12345;
  kvo_test::StderrCapture err;
  const bool ok = kvo_pacer_rate_from_env(&hz);
  const std::string said = err.Take();
  EXPECT_EQ(ok, c.ok);
  if (c.ok) {
    EXPECT_EQ(hz, c.hz);
    EXPECT_EQ(said, "");
  } else {
    EXPECT_EQ(said, std::string(kvo_program_name()) + ": KVO_HZ \"" + c.value +
                        "\" is not a frame rate from 1 to 1000 (or 0 for unpaced)\n");
  }
  kvo_test::ResetEnvironment();
}

INSTANTIATE_TEST_SUITE_P(Values, RateTest, ::testing::ValuesIn(kRates),
                         [](const ::testing::TestParamInfo<RateCase> &i) { return i.param.name; });

}  // namespace

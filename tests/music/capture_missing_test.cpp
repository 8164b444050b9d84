// The capture mode without "aac.xm": nothing at all is printed, the song
// counts as finished, every request gives exactly that many zero frames and
// the position comes from the silent clock.
#include <gtest/gtest.h>

#include "music_capture.h"
#include "playxm.h"
#include "support.h"

namespace {

TEST(CaptureMissing, StartPrintsNothing) {
  ASSERT_FALSE(enter_scratch_dir(false).empty());
  EXPECT_EQ(xmfinished(), 0);  // not started yet
  xmcapture_begin();
  EXPECT_EQ(call_playxm().err, "");
  EXPECT_EQ(module, nullptr);
  EXPECT_NE(xmfinished(), 0);
}

TEST(CaptureMissing, RequestsGiveSilenceOfTheRequestedLength) {
  for (uint32_t want : {735u, 1u, 0u, 44100u}) {
    xmcapture_request(want);
    xmupdate();
    uint32_t got = 12345;
    const int16_t *s = xmcapture_samples(&got);
    ASSERT_EQ(got, want);
    for (uint32_t i = 0; i < 2 * want; i++) ASSERT_EQ(s[i], 0) << i;
  }
  EXPECT_EQ(silentclock_calls, 4);
  EXPECT_EQ(xmtrack, 0);
  EXPECT_EQ(xmrow, 3);
}

}  // namespace

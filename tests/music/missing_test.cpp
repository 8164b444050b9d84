// playxm without "aac.xm" in the working directory: the missing module is
// not reported (only the sound driver's message may appear, on a machine
// without sound), a second call does nothing, and the position comes from
// the silent clock, starting at track 0, row 0.
#include <gtest/gtest.h>

#include "playxm.h"
#include "support.h"

namespace {

TEST(PlayxmMissing, MissingModuleWritesNoMessage) {
  ASSERT_FALSE(enter_scratch_dir(false).empty());
  StderrCapture err;
  err.begin();
  const int rc = playxm();
  const std::string text = err.end();
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(xmplaying, 1);
  if (machine_has_sound_device()) {
    EXPECT_TRUE(text == "" || text == driver_message()) << text;
  } else {
    EXPECT_EQ(text, driver_message());  // the driver's, nothing about the module
    EXPECT_EQ(rc, -1);
  }
}

TEST(PlayxmMissing, SecondCallDoesNothingAfterAFailedStart) {
  StderrCapture err;
  err.begin();
  const int rc = playxm();
  const std::string text = err.end();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(text, "");
  EXPECT_EQ(module, nullptr);
}

TEST(PlayxmMissing, PositionComesFromTheSilentClock) {
  // Frame 1 gives track 0 row 0, frames 2..129 rows 1..128, frame 130 track 1.
  xmupdate();
  EXPECT_EQ(silentclock_calls, 1);
  EXPECT_EQ(xmtrack, 0);
  EXPECT_EQ(xmrow, 0);
  for (int i = 2; i <= 129; i++) xmupdate();
  EXPECT_EQ(xmtrack, 0);
  EXPECT_EQ(xmrow, 128);
  xmupdate();
  EXPECT_EQ(xmtrack, 1);
  EXPECT_EQ(xmrow, 0);
  EXPECT_EQ(silentclock_calls, 130);
}

}  // namespace

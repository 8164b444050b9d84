// playxm on this machine with the song present: the first call sets up
// libmikmod (printing libmikmod's line and ours when there is no sound
// device, one line naming the output when there is), a second call does nothing, and the song position advances at
// the song's pace against the monotonic clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include "music_drivers.h"
#include "playxm.h"
#include "support.h"
#include "support/clock.h"

namespace {

int first_result = 99;
double started_at = 0;
bool silent_clock_driver = false;

TEST(PlayxmStart, FirstCallStartsTheSongAndWritesOnlyTheDriverMessage) {
  ASSERT_FALSE(enter_scratch_dir(true).empty());
  const PlayxmCall first = call_playxm();
  first_result = first.rc;
  started_at = first.returned_at;
  const std::string &text = first.err;

  EXPECT_EQ(xmplaying, 1);
  ASSERT_NE(module, nullptr) << "aac.xm did not load";
  EXPECT_TRUE(Player_Active());
  if (!machine_has_sound_device()) {
    EXPECT_EQ(text, driver_message());
    EXPECT_EQ(first_result, -1);
  }
  if (text == driver_message()) {
    EXPECT_EQ(first_result, -1);
    EXPECT_EQ(md_driver, &music_clock_driver) << "playing on " << md_driver->Name;
    silent_clock_driver = true;
  } else {
    // A real sound device: one line naming the output, and not libmikmod's
    // nosound.
    EXPECT_EQ(text.rfind(sound_line_prefix(), 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(first_result, 0);
    EXPECT_NE(md_driver, &drv_nos);
  }
  EXPECT_EQ(silentclock_calls, 0);
}

TEST(PlayxmStart, SecondCallDoesNothing) {
  MODULE *const loaded = module;
  MDRIVER *const driver = md_driver;
  const UWORD device = md_device;
  const PlayxmCall second = call_playxm();
  EXPECT_EQ(second.rc, 0);
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(module, loaded);
  EXPECT_EQ(md_driver, driver);
  EXPECT_EQ(md_device, device);
  EXPECT_EQ(xmplaying, 1);
}

TEST(PlayxmStart, PositionAdvancesAtTheSongPace) {
  if (!silent_clock_driver) GTEST_SKIP() << "a real sound device paces the song here";
  // Four seconds of frames at about 60 per second. Each frame's position
  // must be the row due at that moment (the song started when playxm
  // returned), to within one row, and never go back.
  const PaceCheck pace = follow_the_clock(started_at, 4.0);
  EXPECT_LE(pace.worst, 1) << pace.worst_at;
  EXPECT_FALSE(pace.went_back);
  const double elapsed = kvo_test::MonotonicSeconds() - started_at;
  printf("song position after %.3f s: track %d row %d (%.2f rows due), worst %d row(s) off, %d frames\n",
         elapsed, xmtrack, xmrow, elapsed / song_seconds_per_row(), pace.worst, pace.frames);
  EXPECT_GT(pace.frames, 100);
  EXPECT_GE(pace.last, (int)(4.0 / song_seconds_per_row()) - 2);
  EXPECT_EQ(silentclock_calls, 0);
}

}  // namespace

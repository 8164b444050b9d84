// KVO_AUDIO=none: no output is tried and libmikmod's line is not written;
// the music says in one line that the song plays silently, and the song
// runs on the clock driver at its proper pace.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "music_drivers.h"
#include "playxm.h"
#include "sound_output.h"
#include "support.h"
#include "support/process.h"

namespace {

TEST(PlayxmNoSound, KvoAudioNonePlaysSilentlyInTime) {
  ASSERT_FALSE(enter_scratch_dir(true).empty());
  setenv("KVO_AUDIO", "none", 1);
  sound_output_setup();

  const PlayxmCall first = call_playxm();
  EXPECT_EQ(first.err, sound_line_prefix() + "none (KVO_AUDIO=none); the song plays silently, in time\n");
  EXPECT_EQ(first.rc, -1);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(md_driver, &music_clock_driver);

  // Two seconds of frames: the position keeps to the clock.
  const PaceCheck pace = follow_the_clock(first.returned_at, 2.0);
  EXPECT_LE(pace.worst, 1) << pace.worst_at;
  EXPECT_FALSE(pace.went_back);
  const int due = (int)(2.0 / song_seconds_per_row());
  EXPECT_GE(song_timing().RowsBefore(xmtrack) + xmrow, due - 1);
  EXPECT_LE(song_timing().RowsBefore(xmtrack) + xmrow, due + 2);
}

}  // namespace

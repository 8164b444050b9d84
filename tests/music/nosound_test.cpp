// KVO_AUDIO=none: no output is tried and libmikmod's line is not written;
// the music says in one line that the song plays silently, and the song
// runs on the clock driver at its proper pace.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "music_drivers.h"
#include "playxm.h"
#include "sound_output.h"
#include "support.h"

namespace {

TEST(PlayxmNoSound, KvoAudioNonePlaysSilentlyInTime) {
  ASSERT_FALSE(enter_scratch_dir(true).empty());
  setenv("KVO_AUDIO", "none", 1);
  sound_output_setup();

  StderrCapture err;
  err.begin();
  const int rc = playxm();
  const double started = monotonic_seconds();
  const std::string text = err.end();
  EXPECT_EQ(text, sound_line_prefix() + "none (KVO_AUDIO=none); the song plays silently, in time\n");
  EXPECT_EQ(rc, -1);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(md_driver, &music_clock_driver);

  // Two seconds of frames: the position keeps to the clock.
  int worst = 0;
  while (monotonic_seconds() < started + 2.0) {
    const double before = monotonic_seconds();
    xmupdate();
    const double after = monotonic_seconds();
    const int beat = xmtrack * 64 + xmrow;
    const int earliest = (int)((before - started) / kSecondsPerRow);
    const int latest = (int)((after - started) / kSecondsPerRow);
    const int off = beat < earliest ? earliest - beat : beat > latest ? beat - latest : 0;
    worst = off > worst ? off : worst;
    usleep(16000);
  }
  EXPECT_LE(worst, 1);
  EXPECT_GE(xmtrack * 64 + xmrow, 15);
  EXPECT_LE(xmtrack * 64 + xmrow, 18);
}

}  // namespace

// playxm without "aac.xm" in the working directory: one line naming the
// file and what is wrong, no sound driver set up for a song that isn't
// there, a second call that does nothing, and the position from the silent
// song at aac.xm's pace (its row on the monotonic clock), not the
// sound-off build's row per frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include "kvolib_message.h"
#include "playxm.h"
#include "silent_song.h"
#include "song_end.h"
#include "support.h"
#include "support/clock.h"

namespace {

double started = 0;

TEST(PlayxmMissing, MissingModuleIsSaidOnce) {
  ASSERT_FALSE(enter_scratch_dir(false).empty());
  const PlayxmCall first = call_playxm();
  started = first.returned_at;
  const int rc = first.rc;
  const std::string &text = first.err;
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(xmplaying, 1);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(text, std::string(kvo_program_name()) +
                      ": aac.xm: missing; the show goes on silently, in time\n");
  EXPECT_EQ(md_driver, nullptr) << "a driver was set up for no song";
}

TEST(PlayxmMissing, SecondCallDoesNothingAfterAFailedStart) {
  const PlayxmCall second = call_playxm();
  EXPECT_EQ(second.rc, 0);
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(module, nullptr);
}

TEST(PlayxmMissing, SilentSongIsTheSongsLengthAndPace) {
  // Without its music the show keeps the times it has with it.
  EXPECT_EQ(SILENTSONG_FRAMES_PER_ROW, song_timing().FramesPerRow());
  EXPECT_EQ(SILENTSONG_POSITIONS, song_timing().Positions());
  for (int p = 0; p <= SILENTSONG_POSITIONS; p++)
    EXPECT_EQ(silentsongrowsbefore(p), (uint64_t)song_timing().RowsBefore(p)) << "position " << p;
}

TEST(PlayxmMissing, PositionKeepsTheSongsPace) {
  // Two seconds of 60 Hz frames: the row is the one due on the clock.
  int worst = 0;
  while (kvo_test::MonotonicSeconds() < started + 2.0) {
    const double before = kvo_test::MonotonicSeconds();
    xmupdate();
    const double after = kvo_test::MonotonicSeconds();
    const int beat = song_timing().RowsBefore(xmtrack) + xmrow;
    const int earliest = (int)((before - started) / song_seconds_per_row());
    const int latest = (int)((after - started) / song_seconds_per_row());
    const int off = beat < earliest ? earliest - beat : beat > latest ? beat - latest : 0;
    worst = off > worst ? off : worst;
    usleep(16000);
  }
  EXPECT_LE(worst, 1);
  const int due = (int)(2.0 / song_seconds_per_row());
  EXPECT_GE(song_timing().RowsBefore(xmtrack) + xmrow, due - 1);
  EXPECT_LE(song_timing().RowsBefore(xmtrack) + xmrow, due + 1);
  EXPECT_EQ(silentclock_calls, 0);
  EXPECT_EQ(songplayedout(), 0);
}

}  // namespace

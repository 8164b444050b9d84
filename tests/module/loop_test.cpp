// One start of playxm, in a capture on virtual time, with a module whose
// last pattern jumps back to order 1 (libmikmod alone would play it for
// ever): the song has played out where it jumps, after the row holding the
// jump has been played and shown, for the show and for the
// capture's music; songrestart starts it over from its first position, with
// the same sound, to the same end, as often as asked.
#include <gtest/gtest.h>

#include "music_capture.h"
#include "playxm.h"
#include "song_end.h"
#include "support.h"
#include "support/capture.h"

namespace {

const uint32_t kFrame = 735;  // one 60 fps frame of samples

struct SongRun {
  uint64_t frames = 0;             // mixed when songplayedout() first said so
  std::vector<int16_t> first;      // the first frame's samples
  uint64_t hash = 1469598103934665603ull;  // FNV-1a of all the samples
  int track_at_end = -1;
  bool finished_early = false;     // xmfinished() before songplayedout()
  bool last_row_shown = false;     // position 3, row 15 (the jump's row) was shown
};

SongRun play_to_the_end() {
  SongRun r;
  while (!songplayedout() && r.frames < 100ull * 64 * kFramesPerRow) {
    if (xmfinished()) r.finished_early = true;
    xmcapture_request(kFrame);
    xmupdate();
    uint32_t got = 0;
    const int16_t *s = xmcapture_samples(&got);
    if (r.first.empty()) r.first.assign(s, s + 2 * got);
    for (uint32_t i = 0; i < 2 * got; i++) r.hash = (r.hash ^ (uint16_t)s[i]) * 1099511628211ull;
    r.frames += got;
    if (xmtrack == 3 && xmrow == 15) r.last_row_shown = true;
  }
  r.track_at_end = xmtrack;
  return r;
}

SongRun first_run;

TEST(LoopingModule, HasPlayedOutWhereItJumpsBack) {
  const std::string dir = scratch_dir();
  ASSERT_TRUE(write_bytes(dir + "/aac.xm", read_bytes(fixture_path("loop_back.xm"))));
  ASSERT_EQ(chdir(dir.c_str()), 0);
  xmcapture_begin();
  kvo_test::StderrCapture err;
  playxm();
  EXPECT_EQ(err.Take(), "");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(songplayedout(), 0);

  first_run = play_to_the_end();
  // Four positions of 16 rows; the row holding the jump is played out and
  // shown, and the song is over once order 1 comes round again.
  EXPECT_TRUE(first_run.last_row_shown);
  EXPECT_GE(first_run.frames, 64 * kFramesPerRow);
  EXPECT_LT(first_run.frames, 64 * kFramesPerRow + kFrame);
  EXPECT_EQ(first_run.track_at_end, 1);
  EXPECT_FALSE(first_run.finished_early);
  EXPECT_NE(xmfinished(), 0);  // the capture's music is over too
  EXPECT_TRUE(Player_Active()) << "libmikmod would have played on";
}

TEST(LoopingModule, StaysPlayedOutUntilStartedOver) {
  for (int i = 0; i < 10; i++) {
    xmcapture_request(kFrame);
    xmupdate();
  }
  EXPECT_EQ(songplayedout(), 1);
}

TEST(LoopingModule, StartsOverFromItsFirstPositionToTheSameEnd) {
  for (int loop = 0; loop < 3; loop++) {
    songrestart();
    EXPECT_EQ(xmtrack, 0);
    EXPECT_EQ(xmrow, 0);
    EXPECT_EQ(songplayedout(), 0);
    EXPECT_EQ(xmfinished(), 0);
    const SongRun again = play_to_the_end();
    EXPECT_EQ(again.frames, first_run.frames) << "loop " << loop;
    EXPECT_EQ(again.first, first_run.first) << "loop " << loop;
    EXPECT_EQ(again.hash, first_run.hash) << "loop " << loop;
    EXPECT_EQ(again.track_at_end, 1);
  }
}

}  // namespace

// The capture mode without "aac.xm": the one line about the file, the song
// counts as finished for the capture's music, every request gives exactly
// that many zero frames, and the position follows the frames asked for at
// the song's pace, to the silent song's end after its 23 positions, and
// again from the start after songrestart.
#include <gtest/gtest.h>

#include "kvolib_message.h"
#include "music_capture.h"
#include "playxm.h"
#include "silent_song.h"
#include "song_end.h"
#include "support.h"

namespace {

TEST(CaptureMissing, StartSaysTheModuleIsMissing) {
  ASSERT_FALSE(enter_scratch_dir(false).empty());
  EXPECT_EQ(xmfinished(), 0);  // not started yet
  xmcapture_begin();
  EXPECT_EQ(call_playxm().err, std::string(kvo_program_name()) +
                                     ": aac.xm: missing; the show goes on silently, in time\n");
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(xmfinished(), 0);  // the silent song has only begun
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
  EXPECT_EQ(silentclock_calls, 0);
  // 44836 frames: the row that the last of them is in.
  const int row = (int)((44836 - 1) / SILENTSONG_FRAMES_PER_ROW);
  EXPECT_EQ(xmtrack, 0);
  EXPECT_EQ(xmrow, row);
  xmupdate();  // a second update for the same request adds nothing
  EXPECT_EQ(xmrow, row);
}

// 60 fps frames from the start until the silent song has played out.
uint64_t frames_to_the_end(std::vector<int> *tracks_seen) {
  uint64_t frames = 0;
  while (!songplayedout() && frames < 30000ull * 735) {
    xmcapture_request(735);
    xmupdate();
    frames += 735;
    if (tracks_seen && (tracks_seen->empty() || tracks_seen->back() != xmtrack))
      tracks_seen->push_back(xmtrack);
  }
  return frames;
}

TEST(CaptureMissing, SilentSongPlaysOutAfterItsPositionsAndStartsOver) {
  songrestart();
  EXPECT_EQ(xmtrack, 0);
  EXPECT_EQ(xmrow, 0);
  std::vector<int> tracks;
  const uint64_t first = frames_to_the_end(&tracks);
  // The first frame past 23 positions: 16 rows, 21 of 64 and 32.
  const uint64_t song = (16ull + 21 * 64 + 32) * SILENTSONG_FRAMES_PER_ROW;
  EXPECT_EQ(first, (song / 735 + 1) * 735);
  ASSERT_EQ(tracks.size(), 24u);
  for (int t = 0; t <= 23; t++) EXPECT_EQ(tracks[t], t);
  EXPECT_EQ(xmrow, 0);  // resting past the end

  songrestart();
  EXPECT_EQ(songplayedout(), 0);
  EXPECT_EQ(xmtrack, 0);
  EXPECT_EQ(frames_to_the_end(nullptr), first);
}

}  // namespace

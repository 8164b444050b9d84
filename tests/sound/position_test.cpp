// The heard position: the last change at or before the time asked for, the
// first change before any is due, times that go backwards held, and a full
// ring that drops its oldest.
#include <gtest/gtest.h>

#include "sound_position.h"

namespace {

struct Probe {
  uint64_t when;
  int track, row;
};

TEST(SoundPosition, ReadsTheChangeSoundingAtTheTime) {
  sound_position_reset();
  int track = -1, row = -1;
  EXPECT_FALSE(sound_position_heard(0, &track, &row));
  sound_position_at(1000, 0, 0);
  sound_position_at(1000, 0, 0);  // no change: not recorded
  sound_position_at(121000, 0, 1);
  sound_position_at(241000, 0, 2);
  sound_position_at(240000, 0, 3);  // earlier than the last: held at 241000
  sound_position_at(8000000, 1, 0);
  const Probe probes[] = {
      {0, 0, 0},        {120999, 0, 0}, {121000, 0, 1}, {240999, 0, 1},
      {241000, 0, 3},   {7999999, 0, 3}, {8000000, 1, 0}, {99000000, 1, 0},
  };
  for (const Probe &p : probes) {
    SCOPED_TRACE(p.when);
    ASSERT_TRUE(sound_position_heard(p.when, &track, &row));
    EXPECT_EQ(track, p.track);
    EXPECT_EQ(row, p.row);
  }
}

TEST(SoundPosition, AHoldUpDelaysWhatIsStillToBeHeard) {
  sound_position_reset();
  sound_position_at(0, 0, 0);
  sound_position_at(120000, 0, 1);
  sound_position_at(240000, 0, 2);
  sound_position_delay(200000, 50000);  // at 200 ms the output was held up 50 ms
  const Probe probes[] = {{119999, 0, 0}, {120000, 0, 1}, {289999, 0, 1}, {290000, 0, 2}};
  for (const Probe &p : probes) {
    SCOPED_TRACE(p.when);
    int track = -1, row = -1;
    ASSERT_TRUE(sound_position_heard(p.when, &track, &row));
    EXPECT_EQ(track, p.track);
    EXPECT_EQ(row, p.row);
  }
}

TEST(SoundPosition, FullRingKeepsTheNewest) {
  sound_position_reset();
  for (int i = 0; i < 10000; i++) sound_position_at(1000u * (uint64_t)i, i / 64, i % 64);
  int track = -1, row = -1;
  ASSERT_TRUE(sound_position_heard(0, &track, &row));
  // The oldest kept is beyond the first 10000 - 4096 changes.
  EXPECT_GE(track * 64 + row, 10000 - 4096);
  ASSERT_TRUE(sound_position_heard(9999000, &track, &row));
  EXPECT_EQ(track * 64 + row, 9999);
}

}  // namespace

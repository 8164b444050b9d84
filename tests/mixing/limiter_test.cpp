// The mix's level on libmikmod's 32-bit buffer: the headroom that a song's
// channel count gets, and the limiter that keeps every sample below full
// scale however loud the mix, then lets the level come back.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "mixer_level.h"

namespace {

const double kFullScale = 32768.0 * 512.0;

TEST(Headroom, GrowsWithTheChannelCount) {
  struct Case {
    int channels;
    double db;
  };
  const Case cases[] = {{1, 0.0}, {4, 0.0}, {8, 1.58}, {12, 2.5}, {24, 4.08}, {64, 6.31}};
  for (const Case &c : cases) EXPECT_NEAR(mixer_headroom_db(c.channels), c.db, 0.01) << c.channels;
  for (int n = 5; n <= 64; n++) EXPECT_GT(mixer_headroom_db(n), mixer_headroom_db(n - 1)) << n;
}

// A 1 kHz stereo tone at `level` times full scale, `frames` long.
std::vector<int32_t> Tone(double level, size_t frames) {
  std::vector<int32_t> s;
  for (size_t i = 0; i < frames; i++) {
    const double v = level * kFullScale * sin(2 * M_PI * 1000.0 * i / 44100.0);
    s.push_back((int32_t)v);
    s.push_back((int32_t)-v);
  }
  return s;
}

double Peak(const std::vector<int32_t> &s, size_t from_frame) {
  double p = 0;
  for (size_t i = 2 * from_frame; i < s.size(); i++) p = fmax(p, fabs((double)s[i]));
  return p;
}

TEST(Limiter, KeepsAMixOfTwiceFullScaleBelowItThenLetsTheLevelBack) {
  mixer_level_install();
  mixer_level_for(4);  // no headroom: what comes out is the limiter's doing
  std::vector<int32_t> loud = Tone(2.0, 44100);
  mixer_level_apply(loud.data(), loud.size() / 2, 2);
  EXPECT_LT(Peak(loud, 0), kFullScale * 0.98);
  // Held down while it lasts, by no more than it takes (2 = 6 dB).
  EXPECT_GT(Peak(loud, 22050), kFullScale * 0.9);
  // Half a second of a quiet tone later, it passes untouched.
  std::vector<int32_t> quiet = Tone(0.25, 22050);
  const std::vector<int32_t> before = quiet;
  mixer_level_apply(quiet.data(), quiet.size() / 2, 2);
  EXPECT_NEAR(Peak(quiet, 11025) / Peak(before, 11025), 1.0, 0.01);
}

TEST(Limiter, LeavesAMixBelowTheCeilingAsItIsButForTheHeadroom) {
  mixer_level_install();
  mixer_level_for(12);
  std::vector<int32_t> s = Tone(0.5, 4410);
  const std::vector<int32_t> before = s;
  mixer_level_apply(s.data(), s.size() / 2, 2);
  const double want = pow(10.0, -2.5 / 20);
  for (size_t i = 0; i < s.size(); i += 97) EXPECT_NEAR(s[i], before[i] * want, 2.0) << i;
}

}  // namespace

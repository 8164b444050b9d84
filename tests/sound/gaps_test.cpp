// Which breaks in the music are said: a server that starts the stream late
// and reports nothing queued for seconds, a show that truly writes late,
// the lines' spacing, and the quiet start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound_gaps.h"

namespace {

struct Write {
  double now_ms, latency_ms, length_ms;
};

// Feeds the writes; returns the lines said and the hold-ups followed.
std::vector<std::string> Feed(const std::vector<Write> &writes, std::vector<double> *holdups) {
  std::vector<std::string> lines;
  for (const Write &w : writes) {
    std::string line;
    const uint64_t now = (uint64_t)(w.now_ms * 1000) + 1000000;  // monotonic time is never 0
    const uint64_t gap = sound_gaps_written(now, now + (uint64_t)(w.latency_ms * 1000),
                                            (uint64_t)(w.length_ms * 1000), &line);
    if (gap && holdups) holdups->push_back(gap / 1000.0);
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// An output whose reports are live from its first write, written each frame
// (60 a second) with 140 ms queued, from from_ms to to_ms.
void Steady(std::vector<Write> *writes, double from_ms, double to_ms) {
  for (double t = from_ms; t < to_ms; t += 1000.0 / 60)
    writes->push_back({t, 140, 1000.0 / 60});
}

// The PulseAudio driver's writes through a PulseAudio 16 null sink, as
// recorded: the server took the first 145 ms and asked for nothing more for
// 1.5 s, then every 105 ms while its timing reports said nothing was queued,
// until they caught up at 2.9 s with a jump of 105 ms.
const std::vector<Write> kLateStartingServer = {
    {0.0, 0, 145},        {1499.1, 0, 105},     {1615.7, 0, 105},     {1715.7, 0, 105},
    {1815.7, 0, 105},     {1932.4, 0, 105},     {2032.4, 0, 105},     {2132.4, 0, 105},
    {2232.4, 0, 105},     {2349.1, 0, 105},     {2449.1, 0, 105},     {2549.1, 0, 105},
    {2665.7, 0, 105},     {2765.7, 0, 105},     {2865.7, 11.6, 105},  {2982.4, 116.7, 105},
    {3082.4, 135.0, 105}, {3182.4, 140.0, 105}, {3299.1, 128.4, 105}, {3399.1, 133.4, 105},
    {3499.1, 138.4, 105}, {3599.1, 143.5, 105}, {3715.7, 131.8, 105}, {3815.7, 136.8, 105},
    {3915.7, 141.9, 105},
};

TEST(SoundGaps, AServerThatStartsLateIsFollowedAndNotCalledAGap) {
  sound_gaps_reset();
  std::vector<Write> writes = kLateStartingServer;
  for (double t = 4015.7; t < 9000; t += 105) writes.push_back({t, 140, 105});
  std::vector<double> holdups;
  EXPECT_TRUE(Feed(writes, &holdups).empty());
  // The picture still follows what is heard: the stall at the start and the
  // reports' jump are hold-ups of what was queued.
  ASSERT_FALSE(holdups.empty());
  EXPECT_NEAR(holdups.front(), 1499.1 - 145, 0.5);
  bool jump_followed = false;
  for (double h : holdups) jump_followed |= h > 100 && h < 120;
  EXPECT_TRUE(jump_followed);
}

// Steady writing up to at_ms, where the show writes nothing for 400 ms:
// what was queued (140 ms and the last frame's) runs out, the output reports
// nothing queued, and the write fills the queue again.
void LateAt(std::vector<Write> *writes, double at_ms) {
  const double from = writes->empty() ? 0 : writes->back().now_ms + 1000.0 / 60;
  Steady(writes, from, at_ms - 400);
  writes->push_back({writes->back().now_ms + 400, 0, 140 + 1000.0 / 60});
}

const double kGapMs = 400 - 140 - 1000.0 / 60;

TEST(SoundGaps, WritingLateIsSaidWithItsLengthOnceTheStartIsOver) {
  struct Case {
    const char *what;
    double late_at_ms;
    bool said;
  };
  const Case cases[] = {
      {"a second in", 1000, false},
      {"2.9 s in", 2900, false},
      {"8 s in", 8000, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    sound_gaps_reset();
    std::vector<Write> writes;
    LateAt(&writes, c.late_at_ms);
    Steady(&writes, writes.back().now_ms + 1000.0 / 60, c.late_at_ms + 3000);
    std::vector<double> holdups;
    const std::vector<std::string> lines = Feed(writes, &holdups);
    ASSERT_EQ(holdups.size(), 1u);
    EXPECT_NEAR(holdups[0], kGapMs, 0.5);
    if (c.said) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0], "sound: fell behind; the music had a gap of 243 ms");
    } else {
      EXPECT_TRUE(lines.empty()) << lines[0];
    }
  }
}

TEST(SoundGaps, LinesComeAtMostOnceASecondWithTheGapsBetweenCounted) {
  sound_gaps_reset();
  std::vector<Write> writes;
  LateAt(&writes, 8000);
  LateAt(&writes, 8600);
  LateAt(&writes, 9800);
  Steady(&writes, writes.back().now_ms + 1000.0 / 60, 11000);
  std::vector<double> holdups;
  const std::vector<std::string> lines = Feed(writes, &holdups);
  ASSERT_EQ(holdups.size(), 3u);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "sound: fell behind; the music had a gap of 243 ms");
  EXPECT_EQ(lines[1], "sound: fell behind 2 times; the music had gaps of up to 243 ms");
}

}  // namespace

// KVO_START: a capture started at an order position is the whole show from
// there (the show.capture fixture's recording), and a position that is not
// one of the song's is refused in one line, leaving no capture behind.
#include <gtest/gtest.h>
#include <math.h>

#include <map>
#include <tuple>

#include "support.h"

using namespace show;

namespace {

const std::string kWhole = SHOW_CAPTURE_DIR;

// A short capture from position p; its timeline in *lines.
RunResult CaptureFrom(const std::string &start, const std::string &dir, long frames) {
  RemoveTree(dir);
  Env env = CaptureEnv(dir, frames, false);
  env.push_back({"KVO_START", start});
  return RunDemo(env, 300);
}

// What a frame shows (its scene, quads, grey) against the song position of
// the frame before it, from which its update decided it.
using Key = std::pair<int, int>;
struct Shown {
  std::string scene;
  int sprites, bg;
};

// Positions whose scenes carry something of the scenes before them or
// reveal on the beat: in the middle of "jojo"'s reveal (entered at 2), the
// knocks, "lead2" entered a position earlier, "cred2" on the pace and
// origin "lead2" left, and "beat2" the second time.
const int kStarts[] = {3, 5, 10, 14, 16};

TEST(Start, ACaptureStartedAtAPositionIsTheWholeShowFromThere) {
  std::vector<TimelineLine> whole;
  std::string why;
  ASSERT_TRUE(ReadTimeline(kWhole, &whole, &why)) << why;
  std::multimap<Key, Shown> shown;
  for (size_t i = 1; i < whole.size(); i++)
    shown.insert({{whole[i - 1].track, whole[i - 1].row},
                  {whole[i].scene, whole[i].sprites, whole[i].bg}});
  const int length = SongLength(std::string(KVO_RUN_DIR) + "/aac.xm");
  for (int p : kStarts) {
    SCOPED_TRACE("KVO_START=" + std::to_string(p));
    ASSERT_LT(p, length);
    const std::string dir = std::string(SHOW_WORK_DIR) + "/start-" + std::to_string(p);
    const long frames = 60;
    RunResult r = CaptureFrom(std::to_string(p), dir, frames);
    ASSERT_EQ(r.status, 0) << Describe(r);
    std::vector<TimelineLine> lines;
    ASSERT_TRUE(ReadTimeline(dir, &lines, &why)) << why;
    ASSERT_EQ((long)lines.size(), frames);

    // The first line: the position, row 0, and the scene the show is in
    // there (the whole show's, a few rows into the position).
    EXPECT_EQ(lines[0].frame, 1);
    EXPECT_EQ(lines[0].ms, 0);
    EXPECT_EQ(lines[0].track, p);
    EXPECT_EQ(lines[0].row, 0);
    auto there = shown.find({p, 4});
    ASSERT_NE(there, shown.end());
    EXPECT_EQ(lines[0].scene, there->second.scene);

    // Every later frame shows what the whole show shows after the same
    // position: same scene, same quads drawn (the reveal's step, the
    // knock's count), same grey.
    const bool failed_before = HasFailure();
    int compared = 0;
    for (size_t i = 1; i < lines.size(); i++) {
      const Key key{lines[i - 1].track, lines[i - 1].row};
      auto range = shown.equal_range(key);
      ASSERT_NE(range.first, range.second) << "position " << key.first << " row " << key.second
                                           << " is not in the whole show";
      for (auto it = range.first; it != range.second; ++it) {
        EXPECT_EQ(lines[i].scene, it->second.scene) << "frame " << lines[i].frame;
        EXPECT_EQ(lines[i].sprites, it->second.sprites) << "frame " << lines[i].frame;
        EXPECT_EQ(lines[i].bg, it->second.bg) << "frame " << lines[i].frame;
      }
      compared++;
      if (HasFailure() && !failed_before) break;  // one frame's difference says it
    }
    EXPECT_EQ(compared, frames - 1);

    // music.wav starts there: every frame's slice of it, and sound in the
    // first second (the notes held over a jump are cut, so a position can
    // start sparse: well above silence is enough, -50 dBFS).
    Wav wav;
    ASSERT_TRUE(ReadWav(dir + "/music.wav", &wav, &why)) << why;
    ASSERT_EQ(wav.samples.size(), (size_t)frames * 4410 * 2);
    double energy = 0;
    for (size_t i = 0; i < 44100 * 2; i++) energy += (double)wav.samples[i] * wav.samples[i];
    EXPECT_GT(sqrt(energy / (44100 * 2)), 100) << "the first second is near silence";
  }
}

// Refused as the other settings are: one line naming the setting and
// status 2, before a frame is made, so no capture folder is left. The
// song's last order position is the last accepted.
TEST(Start, APositionThatIsNotOneOfTheSongsIsOneLineAndStatusTwo) {
  const int length = SongLength(std::string(KVO_RUN_DIR) + "/aac.xm");
  ASSERT_GT(length, 0);
  struct Case {
    std::string value, says;
  };
  const Case cases[] = {
      {"abc", "KVO_START \"abc\" is not an order position of the song"},
      {"-1", "KVO_START \"-1\" is not an order position of the song"},
      {"3x", "KVO_START \"3x\" is not an order position of the song"},
      {std::to_string(length),
       "KVO_START \"" + std::to_string(length) + "\" is past the song's last order position, " +
           std::to_string(length - 1)},
      {"99999999999", "KVO_START \"99999999999\" is not an order position of the song"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("KVO_START=" + c.value);
    const std::string dir = std::string(SHOW_WORK_DIR) + "/start-refused";
    RunResult r = CaptureFrom(c.value, dir, 5);
    EXPECT_EQ(r.status, 2) << Describe(r);
    EXPECT_NE(r.err.find("kvodemo: " + c.says), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(dir)) << "a refused start left " << dir;
  }
  const std::string dir = std::string(SHOW_WORK_DIR) + "/start-last";
  RunResult r = CaptureFrom(std::to_string(length - 1), dir, 5);
  EXPECT_EQ(r.status, 0) << Describe(r);
  std::vector<TimelineLine> lines;
  std::string why;
  ASSERT_TRUE(ReadTimeline(dir, &lines, &why)) << why;
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].track, length - 1);
}

}  // namespace

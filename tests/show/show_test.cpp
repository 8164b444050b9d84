// The whole show as one capture records it (the show_capture fixture):
// the scenes against the song's positions, the background, the sprite
// counts of "knock" and of the reveals, where the sprites land in the
// frames, and the music.
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <map>
#include <set>

#include "demo.h"
#include "support.h"

using namespace show;

namespace {

const int kFps = 10;
const unsigned kWidth = 320, kHeight = 180;  // the window: half the 640x360 virtual screen

// The scene file each scene loads ("black" loads none).
const std::map<std::string, std::string> kSceneFile = {
    {"fade", "hello2"},      {"jojo", "jojo2"},     {"knock", "knock2"},   {"beat1", "beattemp"},
    {"beat2", "beat2"},      {"beat3", "beat3"},    {"lead1", "darkclouds"}, {"lead2", "lead2"},
    {"heart", "heart"},      {"cred1", "tovrik"},   {"cred2", "ferolin"},  {"cred3", "eyezandrel"},
    {"hal1", "redspin"},     {"hal2", "redspin2"},
};

std::vector<FileSprite> SceneSprites(const std::string &scene) {
  std::vector<FileSprite> sprites;
  auto it = kSceneFile.find(scene);
  if (it == kSceneFile.end()) return sprites;
  const std::string path = std::string(KVO_RUN_DIR) + "/data/" + it->second + ".dat";
  EXPECT_TRUE(ReadSceneFile(path, &sprites)) << path;
  EXPECT_FALSE(sprites.empty()) << path;
  return sprites;
}

// Sprites of a file that the renderer can draw: those whose frame name is
// in the atlas.
int Drawable(const std::vector<FileSprite> &sprites, const std::vector<bool> &shown) {
  int n = 0;
  for (size_t i = 0; i < sprites.size(); i++)
    if (shown[i] && sprites[i].frame >= 0) n++;
  return n;
}

class Show : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    loaded_ = ReadTimeline(SHOW_CAPTURE_DIR, &timeline_, &why_);
    runs_ = SceneRuns(timeline_);
  }
  void SetUp() override {
    ASSERT_TRUE(loaded_) << SHOW_CAPTURE_DIR << ": " << why_;
    ASSERT_GT(timeline_.size(), 2u);
  }
  // The timeline line of frame f, counted from 1.
  static const TimelineLine &At(long f) { return timeline_.at((size_t)(f - 1)); }
  static long Frames() { return (long)timeline_.size(); }

  static std::vector<TimelineLine> timeline_;
  static std::vector<SceneRun> runs_;
  static bool loaded_;
  static std::string why_;
};
std::vector<TimelineLine> Show::timeline_;
std::vector<SceneRun> Show::runs_;
bool Show::loaded_ = false;
std::string Show::why_;

// ---- the timeline against virtual time ----

TEST_F(Show, EveryFrameHasItsLineAndItsPictureOnVirtualTime) {
  for (long f = 1; f <= Frames(); f++) {
    const TimelineLine &l = At(f);
    ASSERT_EQ(l.frame, f);
    ASSERT_EQ(l.ms, (f - 1) * 1000 / kFps) << "frame " << f;
    // The tic clock starts with the first frame; at 10 fps every later
    // frame is more than one 25 ms tic behind, so it runs exactly one.
    ASSERT_EQ(l.tics, f - 1) << "frame " << f;
  }
  std::vector<std::string> pngs = ListDir(SHOW_CAPTURE_DIR, "frame-");
  ASSERT_EQ((long)pngs.size(), Frames());
  for (long f = 1; f <= Frames(); f++)
    ASSERT_EQ(std::string(SHOW_CAPTURE_DIR) + "/" + pngs[(size_t)f - 1],
              FramePath(SHOW_CAPTURE_DIR, f));
  for (long f : {1L, Frames() / 2, Frames()}) {
    Image image;
    ASSERT_TRUE(ReadPng(FramePath(SHOW_CAPTURE_DIR, f), &image)) << f;
    EXPECT_EQ(image.width, kWidth);
    EXPECT_EQ(image.height, kHeight);
  }
}

// ---- the schedule ----

TEST_F(Show, ScenesFollowTheScheduleOfTheSongsPositions) {
  struct Entry {
    int position;
    const char *scene;
  };
  const Entry schedule[] = {
      {0, "black"},  {1, "fade"},   {2, "jojo"},   {5, "knock"},  {6, "beat1"}, {7, "beat2"},
      {8, "beat3"},  {9, "lead2"},  {11, "heart"}, {12, "cred1"}, {13, "cred3"}, {14, "cred2"},
      {15, "lead1"}, {16, "beat2"}, {17, "hal1"},  {20, "hal2"},
  };
  // Before the first tic there is no scene.
  ASSERT_EQ(At(1).scene, "-");
  ASSERT_EQ(runs_.size(), 1 + sizeof schedule / sizeof schedule[0]);
  EXPECT_EQ(runs_[0].last, 1);
  for (size_t i = 0; i < sizeof schedule / sizeof schedule[0]; i++) {
    const Entry &e = schedule[i];
    const SceneRun &run = runs_[i + 1];
    SCOPED_TRACE(std::string(e.scene) + " at position " + std::to_string(e.position));
    EXPECT_EQ(run.scene, e.scene);
    // A frame's update sees the position the previous frame's music reached:
    // the scene comes in the frame right after the song first reached it.
    ASSERT_GE(run.first, 2);
    EXPECT_EQ(At(run.first - 1).track, e.position);
    if (run.first >= 3) {
      EXPECT_LT(At(run.first - 2).track, e.position);
    }
  }
  // Nothing after "hal2": it holds to the last frame.
  EXPECT_EQ(runs_.back().scene, "hal2");
  EXPECT_EQ(runs_.back().last, Frames());
}

TEST_F(Show, TheSongPlaysForwardToItsEndAndTheShowEndsThere) {
  const int length = SongLength(std::string(KVO_RUN_DIR) + "/aac.xm");
  ASSERT_GT(length, 20);
  std::set<int> positions;
  for (long f = 2; f <= Frames(); f++) {
    const TimelineLine &a = At(f - 1), &b = At(f);
    ASSERT_TRUE(b.track > a.track || (b.track == a.track && b.row >= a.row))
        << "frame " << f << " goes back from " << a.track << ":" << a.row;
    ASSERT_LE(b.track, a.track + 1) << "frame " << f << " skips a position";
    positions.insert(a.track);
  }
  // Every position of the order list was played, and the capture ended in
  // the first frame after the last one.
  EXPECT_EQ((int)positions.size(), length);
  EXPECT_EQ(*positions.begin(), 0);
  EXPECT_EQ(At(Frames() - 1).track, length - 1);
  EXPECT_EQ(At(Frames()).track, length);
  EXPECT_EQ(At(Frames()).row, 0);
}

// ---- the background ----

TEST_F(Show, BackgroundOfEveryScene) {
  const std::map<std::string, int> grey = {
      {"-", 0},      {"black", 0},   {"jojo", 255},  {"knock", 255}, {"beat1", 0},
      {"beat2", 0},  {"beat3", 255}, {"lead1", 255}, {"lead2", 255}, {"heart", 255},
      {"cred1", 255}, {"cred2", 0},  {"cred3", 255}, {"hal1", 255},  {"hal2", 0},
  };
  bool faded = false;
  for (const SceneRun &run : runs_) {
    SCOPED_TRACE(run.scene + " from frame " + std::to_string(run.first));
    if (run.scene == "fade") {
      // From the black before it, 5 more on every tic up to 250, then held.
      int expected = At(run.first - 1).bg;
      EXPECT_EQ(expected, 0);
      for (long f = run.first; f <= run.last; f++) {
        const long tics = At(f).tics - At(f - 1).tics;
        expected = std::min(250, expected + 5 * (int)tics);
        ASSERT_EQ(At(f).bg, expected) << "frame " << f;
      }
      EXPECT_EQ(expected, 250) << "the fade never reached 250";
      faded = true;
      continue;
    }
    ASSERT_TRUE(grey.count(run.scene));
    for (long f = run.first; f <= run.last; f++)
      ASSERT_EQ(At(f).bg, grey.at(run.scene)) << "frame " << f;
  }
  EXPECT_TRUE(faded);
}

// ---- sprite counts ----

TEST_F(Show, KnockShowsFourEightSixteenThenThirtyTwoOnItsRows) {
  struct Rows {
    int from, to, count;
  };
  const Rows table[] = {{0, 26, 0}, {27, 28, 4}, {29, 41, 8}, {42, 43, 16}, {44, 63, 32}};
  std::vector<FileSprite> file = SceneSprites("knock");
  ASSERT_GE(file.size(), 32u);
  std::map<int, int> seen;  // frames per row group
  int runs = 0;
  for (const SceneRun &run : runs_) {
    if (run.scene != "knock") continue;
    runs++;
    for (long f = run.first; f <= run.last; f++) {
      // The count is set from the row the previous frame's music reached.
      const int row = At(f - 1).row;
      int group = -1;
      for (int g = 0; g < 5; g++)
        if (row >= table[g].from && row <= table[g].to) group = g;
      ASSERT_GE(group, 0) << "row " << row;
      seen[group]++;
      std::vector<bool> shown(file.size(), false);
      for (int i = 0; i < table[group].count; i++) shown[(size_t)i] = true;
      ASSERT_EQ(At(f).sprites, Drawable(file, shown)) << "frame " << f << " after row " << row;
    }
  }
  EXPECT_EQ(runs, 1);
  for (int g = 0; g < 5; g++) EXPECT_GT(seen[g], 0) << "no frame after rows " << table[g].from
                                                    << " to " << table[g].to;
}

// What a reveal scene shows: its range of the file, the pace, and the beat
// the build-up counts from.
struct Reveal {
  int first = 0, max = 0;  // file indices of the range: first .. max-1
  uint32_t pace = 1, origin = 0;
};

// The file's sprites shown at a beat: outside the range always, inside it
// the first n+1 of step n.
std::vector<bool> Revealed(size_t count, const Reveal &r, uint32_t beat) {
  std::vector<bool> shown(count, true);
  if (r.first >= r.max || r.first < 0) return shown;
  const uint32_t n = ((beat - r.origin) / r.pace) % (uint32_t)(r.max - r.first);
  for (int i = r.first; i < r.max && i < (int)count; i++) shown[(size_t)i] = (uint32_t)(i - r.first) <= n;
  return shown;
}

TEST_F(Show, RevealScenesBuildUpOnTheBeat) {
  struct Scene {
    const char *name;
    int first_offset;  // first revealed index from the start of the file, or
                       // -9 for the last nine
    bool to_the_end;   // range to the end of the file, else to index 9999
    uint32_t pace;     // 0: the pace and origin of the reveal scene before
  };
  const Scene table[] = {
      {"jojo", 20, false, 1}, {"beat1", 0, true, 2}, {"beat2", 0, true, 2},
      {"beat3", 0, true, 2},  {"lead2", 0, true, 1}, {"cred2", -9, true, 0},
  };
  Reveal last;
  bool have_last = false;
  std::set<std::string> checked;
  for (const SceneRun &run : runs_) {
    const Scene *s = nullptr;
    for (const Scene &t : table)
      if (run.scene == t.name) s = &t;
    if (!s) continue;
    SCOPED_TRACE(run.scene + " from frame " + std::to_string(run.first));
    std::vector<FileSprite> file = SceneSprites(run.scene);
    ASSERT_GT(file.size(), 9u);
    Reveal r;
    r.first = s->first_offset >= 0 ? s->first_offset : (int)file.size() + s->first_offset;
    r.max = s->to_the_end ? (int)file.size() : 9999;
    if (s->pace) {
      r.pace = s->pace;
      r.origin = At(run.first - 1).beat();
    } else {
      ASSERT_TRUE(have_last);
      r.pace = last.pace;
      r.origin = last.origin;
    }
    std::set<int> counts;
    for (long f = run.first; f <= run.last; f++) {
      const uint32_t beat = At(f - 1).beat();
      const int expected = Drawable(file, Revealed(file.size(), r, beat));
      ASSERT_EQ(At(f).sprites, expected) << "frame " << f << " after beat " << beat;
      counts.insert(expected);
    }
    // Not a constant picture: the build-up shows on the beat.
    EXPECT_GE(counts.size(), 8u);
    if (s->pace) {
      last = r;
      have_last = true;
    }
    checked.insert(run.scene);
  }
  EXPECT_EQ(checked.size(), sizeof table / sizeof table[0]);
}

TEST_F(Show, OtherScenesDrawTheirWholeFileInEveryFrame) {
  const std::set<std::string> others = {"fade", "lead1", "heart", "cred1", "cred3", "hal1", "hal2"};
  int checked = 0;
  for (const SceneRun &run : runs_) {
    if (run.scene == "black" || run.scene == "-") {
      for (long f = run.first; f <= run.last; f++) ASSERT_EQ(At(f).sprites, 0) << "frame " << f;
      continue;
    }
    if (!others.count(run.scene)) continue;
    SCOPED_TRACE(run.scene);
    std::vector<FileSprite> file = SceneSprites(run.scene);
    const int all = Drawable(file, std::vector<bool>(file.size(), true));
    EXPECT_GT(all, 0);
    for (long f = run.first; f <= run.last; f++) ASSERT_EQ(At(f).sprites, all) << "frame " << f;
    checked++;
  }
  EXPECT_EQ(checked, (int)others.size());
}

}  // namespace

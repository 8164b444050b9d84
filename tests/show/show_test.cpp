// The whole show as one capture records it (the show.capture fixture):
// the scenes against the song's positions, the background, the sprite
// counts of "knock" and of the reveals, where the sprites land in the
// frames, and the music.
//
// A frame's update runs before its draw callback moves the song on, so what
// frame f shows was decided from the song position of frame f-1's line.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>

#include "demotileset.h"
#include "support.h"
#include "support/files.h"
#include "support/process.h"

using namespace show;

namespace {

const int kFps = 10;
const unsigned kWidth = 320, kHeight = 180;  // the window: half the 640x360 virtual screen
const std::string kDir = SHOW_CAPTURE_DIR;

// The scene file each scene loads ("black" loads none).
const std::map<std::string, std::string> kSceneFile = {
    {"fade", "hello2"},    {"jojo", "jojo2"},   {"knock", "knock2"},     {"beat1", "beattemp"},
    {"beat2", "beat2"},    {"beat3", "beat3"},  {"lead1", "darkclouds"}, {"lead2", "lead2"},
    {"heart", "heart"},    {"cred1", "tovrik"}, {"cred2", "ferolin"},    {"cred3", "eyezandrel"},
    {"hal1", "redspin"},   {"hal2", "redspin2"},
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

// Sprites of a file that are shown and can be drawn: their frame name is
// in the atlas.
int Drawable(const std::vector<FileSprite> &sprites, const std::vector<bool> &shown) {
  int n = 0;
  for (size_t i = 0; i < sprites.size(); i++)
    if (shown[i] && sprites[i].frame >= 0) n++;
  return n;
}

// "knock": how many of its sprites it shows after a row of the song.
struct KnockRows {
  int from, to, count;
};
const KnockRows kKnock[] = {{0, 26, 0}, {27, 28, 4}, {29, 41, 8}, {42, 43, 16}, {44, 63, 32}};
int KnockGroup(int row) {
  for (int g = 0; g < 5; g++)
    if (row >= kKnock[g].from && row <= kKnock[g].to) return g;
  return -1;
}

// The reveal scenes: a range of the file's sprites of which step n shows the
// first n+1, n growing by one every `pace` beats from the beat the scene
// began on. "cred2" reveals its last nine on the pace and origin of the
// reveal scene before it.
struct RevealScene {
  const char *name;
  int first;        // first revealed index; -9: the last nine of the file
  bool to_the_end;  // the range ends with the file, else at index 9999
  uint32_t pace;    // 0: the pace and origin of the reveal scene before
};
const RevealScene kReveals[] = {
    {"jojo", 20, false, 1}, {"beat1", 0, true, 2}, {"beat2", 0, true, 2},
    {"beat3", 0, true, 2},  {"lead2", 0, true, 1}, {"cred2", -9, true, 0},
};

struct Reveal {
  int first = 0, max = 0;  // file indices first .. max-1
  uint32_t pace = 1, origin = 0;
};

// The file's sprites shown at a beat: those outside the range always,
// inside it the first n+1 of step n.
std::vector<bool> Revealed(size_t count, const Reveal &r, uint32_t beat) {
  std::vector<bool> shown(count, true);
  if (r.first < 0 || r.first >= r.max) return shown;
  const uint32_t n = ((beat - r.origin) / r.pace) % (uint32_t)(r.max - r.first);
  for (int i = r.first; i < r.max && i < (int)count; i++)
    shown[(size_t)i] = (uint32_t)(i - r.first) <= n;
  return shown;
}

class Show : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    loaded_ = ReadTimeline(kDir, &timeline_, &why_);
    runs_ = SceneRuns(timeline_);
  }
  void SetUp() override {
    ASSERT_TRUE(loaded_) << kDir << ": " << why_;
    ASSERT_GT(timeline_.size(), 2u);
    ASSERT_EQ(runs_.front().scene, "-");
  }
  // The timeline line of frame f, counted from 1.
  static const TimelineLine &At(long f) { return timeline_.at((size_t)(f - 1)); }
  static long Frames() { return (long)timeline_.size(); }

  // The scene runs with what each shows of its file, in the order of the show.
  struct Scene {
    SceneRun run;
    std::vector<FileSprite> file;
    const RevealScene *reveal_scene = nullptr;
    Reveal reveal;
    // Which sprites of the file frame f (of this run) shows.
    std::vector<bool> Shown(long f) const {
      if (reveal_scene) return Revealed(file.size(), reveal, At(f - 1).beat());
      std::vector<bool> shown(file.size(), true);
      if (run.scene == "knock") {
        const int g = KnockGroup(At(f - 1).row);
        for (size_t i = 0; i < file.size(); i++) shown[i] = g >= 0 && (int)i < kKnock[g].count;
      }
      return shown;
    }
  };
  static std::vector<Scene> Scenes() {
    std::vector<Scene> scenes;
    Reveal before;  // of the last reveal scene with a pace of its own
    bool have_before = false;
    for (const SceneRun &run : runs_) {
      if (run.scene == "-") continue;
      Scene s;
      s.run = run;
      s.file = SceneSprites(run.scene);
      for (const RevealScene &r : kReveals)
        if (run.scene == r.name) s.reveal_scene = &r;
      if (const RevealScene *r = s.reveal_scene) {
        const int n = (int)s.file.size();
        s.reveal.first = r->first >= 0 ? r->first : n + r->first;
        s.reveal.max = r->to_the_end ? n : 9999;
        if (r->pace) {
          s.reveal.pace = r->pace;
          s.reveal.origin = At(run.first - 1).beat();
          before = s.reveal;
          have_before = true;
        } else {
          EXPECT_TRUE(have_before) << run.scene << " comes before any reveal scene";
          s.reveal.pace = before.pace;
          s.reveal.origin = before.origin;
        }
      }
      scenes.push_back(s);
    }
    return scenes;
  }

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
  std::vector<std::string> pngs = ListDir(kDir, "frame-");
  ASSERT_EQ((long)pngs.size(), Frames());
  for (long f = 1; f <= Frames(); f++)
    ASSERT_EQ(kDir + "/" + pngs[(size_t)f - 1], FramePath(kDir, f));
  for (long f : {1L, Frames() / 2, Frames()}) {
    Image image;
    ASSERT_TRUE(ReadPng(FramePath(kDir, f), &image)) << f;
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
  EXPECT_EQ(runs_[0].last, 1);
  ASSERT_EQ(runs_.size(), 1 + sizeof schedule / sizeof schedule[0]);
  for (size_t i = 0; i < sizeof schedule / sizeof schedule[0]; i++) {
    const Entry &e = schedule[i];
    const SceneRun &run = runs_[i + 1];
    SCOPED_TRACE(std::string(e.scene) + " at position " + std::to_string(e.position));
    EXPECT_EQ(run.scene, e.scene);
    // The scene comes in the frame right after the song first reached it.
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
  // Every position of the order list was played, and the capture ended with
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
      {"-", 0},       {"black", 0},  {"jojo", 255},  {"knock", 255}, {"beat1", 0},
      {"beat2", 0},   {"beat3", 255}, {"lead1", 255}, {"lead2", 255}, {"heart", 255},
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
  std::map<int, int> frames_of_group;
  int runs = 0;
  for (const Scene &s : Scenes()) {
    if (s.run.scene != "knock") continue;
    runs++;
    ASSERT_GE(s.file.size(), 32u);
    for (long f = s.run.first; f <= s.run.last; f++) {
      const int row = At(f - 1).row;
      const int g = KnockGroup(row);
      ASSERT_GE(g, 0) << "row " << row;
      frames_of_group[g]++;
      std::vector<bool> first(s.file.size(), false);
      for (int i = 0; i < kKnock[g].count; i++) first[(size_t)i] = true;
      ASSERT_EQ(At(f).sprites, Drawable(s.file, first)) << "frame " << f << " after row " << row;
    }
  }
  EXPECT_EQ(runs, 1);
  for (int g = 0; g < 5; g++)
    EXPECT_GT(frames_of_group[g], 0) << "no frame after rows " << kKnock[g].from << " to "
                                     << kKnock[g].to;
}

TEST_F(Show, RevealScenesBuildUpOnTheBeat) {
  std::multiset<std::string> checked;
  for (const Scene &s : Scenes()) {
    if (!s.reveal_scene) continue;
    SCOPED_TRACE(s.run.scene + " from frame " + std::to_string(s.run.first));
    ASSERT_GT(s.file.size(), 9u);
    std::set<int> counts;
    for (long f = s.run.first; f <= s.run.last; f++) {
      const int expected = Drawable(s.file, s.Shown(f));
      ASSERT_EQ(At(f).sprites, expected) << "frame " << f << " after beat " << At(f - 1).beat();
      counts.insert(expected);
    }
    // Not a still picture: the count moves with the beat.
    EXPECT_GE(counts.size(), 8u);
    checked.insert(s.run.scene);
  }
  for (const RevealScene &r : kReveals)
    EXPECT_EQ(checked.count(r.name), std::string(r.name) == "beat2" ? 2u : 1u) << r.name;
}

TEST_F(Show, OtherScenesDrawTheirWholeFileInEveryFrame) {
  int checked = 0;
  for (const Scene &s : Scenes()) {
    if (s.reveal_scene || s.run.scene == "knock") continue;
    SCOPED_TRACE(s.run.scene);
    const int all = Drawable(s.file, std::vector<bool>(s.file.size(), true));
    if (s.run.scene == "black") {
      EXPECT_EQ(all, 0);
    } else {
      EXPECT_GT(all, 0);
    }
    for (long f = s.run.first; f <= s.run.last; f++) ASSERT_EQ(At(f).sprites, all) << "frame " << f;
    checked++;
  }
  EXPECT_EQ(checked, 8);  // black, fade, heart, cred1, cred3, lead1, hal1, hal2
}

// ---- where the sprites land ----

// A disc in virtual-screen pixels.
struct Disc {
  double x, y, r;
  bool Holds(double px, double py) const {
    return (px - x) * (px - x) + (py - y) * (py - y) <= r * r;
  }
};

// How a sprite of the file can be drawn: its scale from k0 to k1 (a pulse
// runs from scale1 to scale1 + 0.5), at the file's position or, when it
// jitters, within a few pixels of its home.
struct Placement {
  double k0, k1;
  std::vector<std::pair<double, double>> corners;  // where its source's top-left may be
  double slack;                                    // pixels it may move from there
};
Placement Place(const FileSprite &s) {
  Placement p;
  p.k0 = p.k1 = s.scale;
  if (s.mode == 2) {
    p.k0 = std::min<double>(p.k0, s.scale1);
    p.k1 = std::max<double>(p.k1, s.scale1 + 0.5);
  }
  p.corners.push_back({(double)s.x, (double)s.y});
  p.slack = 2;
  if (s.mode == 1) {
    p.corners.push_back({(double)s.homex, (double)s.homey});
    p.slack = 6;
  }
  return p;
}

// Everything the sprite can cover, however it spins, jitters or pulses: the
// picture's centre is k * (offset + size / 2) from the corner, and a
// magnified sprite grows by one texel on every side.
void Footprint(const FileSprite &s, std::vector<Disc> *discs) {
  const kvo_frame_t &f = demotileset[s.frame];
  const Placement p = Place(s);
  const double cx = f.xoffset + f.width / 2.0, cy = f.yoffset + f.height / 2.0;
  const double r = p.k1 * hypot(f.width + 2.0, f.height + 2.0) / 2.0 +
                   (p.k1 - p.k0) * hypot(cx, cy) + p.slack + 1;
  for (const auto &c : p.corners) discs->push_back({c.first + p.k1 * cx, c.second + p.k1 * cy, r});
}

// The middle of the sprite at each scale it may take: small discs, at least
// one of which the drawn picture covers.
void Middle(const FileSprite &s, std::vector<Disc> *discs) {
  const kvo_frame_t &f = demotileset[s.frame];
  const Placement p = Place(s);
  const double cx = f.xoffset + f.width / 2.0, cy = f.yoffset + f.height / 2.0;
  for (double k = p.k0; k <= p.k1 + 1e-6; k += 0.02) {
    const double r = std::max(2.0, k * std::min(f.width, f.height) / 4.0) + p.slack;
    for (const auto &c : p.corners) discs->push_back({c.first + k * cx, c.second + k * cy, r});
  }
}

int Distance(const unsigned char *p, int grey) {
  return std::max({abs(p[0] - grey), abs(p[1] - grey), abs(p[2] - grey)});
}
// A pixel that is not the background: more than blending noise from it.
const int kInk = 16;

// What frame f of a scene shows: the scene's grey, and sprites where the
// scene's file puts those of them that are shown.
void ExpectSpritesWhereTheFilePutsThem(const Show::Scene &s, long f) {
  Image image;
  ASSERT_TRUE(ReadPng(FramePath(kDir, f), &image));
  ASSERT_EQ(image.width, kWidth);
  ASSERT_EQ(image.height, kHeight);
  const int bg = Show::At(f).bg;
  // The window shows the virtual screen at half size.
  auto virtual_x = [](unsigned x) { return (x + 0.5) * 2; };

  std::vector<bool> shown = s.Shown(f);
  std::vector<Disc> footprint;
  std::vector<size_t> drawn;
  for (size_t i = 0; i < s.file.size(); i++)
    if (shown[i] && s.file[i].frame >= 0) {
      Footprint(s.file[i], &footprint);
      drawn.push_back(i);
    }
  ASSERT_EQ((int)drawn.size(), Show::At(f).sprites);

  // The picture is cleared to the scene's grey: the commonest colour.
  std::map<uint32_t, long> colours;
  long ink = 0, inside = 0;
  for (unsigned y = 0; y < kHeight; y++)
    for (unsigned x = 0; x < kWidth; x++) {
      const unsigned char *p = image.at(x, y);
      colours[(uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]]++;
      if (Distance(p, bg) <= kInk) continue;
      ink++;
      for (const Disc &d : footprint)
        if (d.Holds(virtual_x(x), virtual_x(y))) {
          inside++;
          break;
        }
    }
  const auto commonest = std::max_element(
      colours.begin(), colours.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
  EXPECT_EQ(commonest->first, (uint32_t)bg << 24 | bg << 16 | bg << 8 | 255u);

  const long pixels = (long)kWidth * kHeight;
  if (s.run.scene == "black") {
    EXPECT_EQ(colours.size(), 1u) << "a black frame with something on it";
    return;
  }
  // Not just the background, and what is drawn lies where the file puts
  // the sprites shown.
  EXPECT_GE(ink, pixels / 100) << "only " << ink << " pixels differ from the background";
  EXPECT_GE(inside, ink * 95 / 100)
      << ink - inside << " of " << ink << " drawn pixels lie outside every sprite";

  // And the sprites shown are there: nearly every one has drawn pixels
  // around its middle (a few may match the background, or lie under
  // others). A pulse that swells from nothing is let off while it is next
  // to nothing (within a tic of the frame's).
  size_t seen = 0, looked = 0;
  for (size_t i : drawn) {
    const FileSprite &fs = s.file[i];
    if (fs.mode == 2) {
      double least = 1e9;
      for (long t = Show::At(f).tics - 1; t <= Show::At(f).tics + 1; t++)
        least = std::min(least, fs.scale1 + std::abs((int)((fs.timing + t) % 50) - 25) * 0.02);
      if (least < 0.1) continue;
    }
    looked++;
    std::vector<Disc> middle;
    Middle(s.file[i], &middle);
    bool found = false;
    for (unsigned y = 0; y < kHeight && !found; y++)
      for (unsigned x = 0; x < kWidth && !found; x++) {
        if (Distance(image.at(x, y), bg) <= kInk) continue;
        for (const Disc &d : middle)
          if (d.Holds(virtual_x(x), virtual_x(y))) {
            found = true;
            break;
          }
      }
    seen += found;
  }
  EXPECT_GE(seen * 100, looked * 90)
      << "only " << seen << " of " << looked << " sprites shown can be seen";
}

// The middle frame and the last frame of every scene: a reveal is partly
// built up in the one and (for most) complete in the other.
TEST_F(Show, FramesOfEverySceneShowItsSpritesWhereItsFilePutsThem) {
  int checked = 0;
  for (const Scene &s : Scenes()) {
    for (const long f : {(s.run.first + s.run.last) / 2, s.run.last}) {
      SCOPED_TRACE(s.run.scene + ", frame " + std::to_string(f));
      ExpectSpritesWhereTheFilePutsThem(s, f);
      checked++;
    }
  }
  EXPECT_EQ(checked, 2 * 16);
}

// ---- the music ----

TEST_F(Show, MusicLastsExactlyTheFramesTime) {
  Wav wav;
  std::string why;
  ASSERT_TRUE(ReadWav(kDir + "/music.wav", &wav, &why)) << why;
  EXPECT_EQ(wav.format, 1);
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.rate, 44100u);
  EXPECT_EQ(wav.bits, 16);
  EXPECT_EQ(wav.block_align, 4);
  EXPECT_EQ(wav.byte_rate, 44100u * 4);
  // Frame n's slice ends at n / fps seconds: the slices add up to the
  // samples of all the frames' time.
  const uint64_t samples = (uint64_t)Frames() * 44100 / kFps;
  EXPECT_EQ(wav.data_size, samples * 4);
  EXPECT_EQ(wav.riff_size, 36 + samples * 4);
  EXPECT_EQ(wav.file_size, 44 + samples * 4);
}

TEST_F(Show, MusicIsHeardThroughTheShow) {
  Wav wav;
  std::string why;
  ASSERT_TRUE(ReadWav(kDir + "/music.wav", &wav, &why)) << why;
  ASSERT_EQ(wav.samples.size(), (size_t)Frames() * 44100 / kFps * 2);
  // The song opens near silence (a drone rising from nothing in its first
  // position) and fades out in its last. In between it is heard in every
  // frame's slice, but for its short stops and the knock's position, which
  // draws back to near silence around its knocks.
  const int length = SongLength(std::string(KVO_RUN_DIR) + "/aac.xm");
  const size_t slice = 44100 / kFps * 2;
  double all = 0;
  long frames = 0, quiet = 0;
  for (long f = 1; f <= Frames(); f++) {
    if (At(f).track < 1 || At(f).track > length - 2 || At(f).scene == "knock") continue;
    double energy = 0;
    for (size_t i = (size_t)(f - 1) * slice; i < (size_t)f * slice; i++)
      energy += (double)wav.samples[i] * wav.samples[i];
    all += energy;
    frames++;
    if (sqrt(energy / slice) < 100) quiet++;
  }
  ASSERT_GT(frames, 100 * kFps);
  EXPECT_LE(quiet, kFps / 2) << quiet << " frames of near silence";
  EXPECT_GE(sqrt(all / slice / (double)frames), 2000) << "the music is faint";
  // Not clipped: the loudest sample stays below full scale.
  int loudest = 0;
  for (int16_t v : wav.samples) loudest = std::max(loudest, abs((int)v));
  EXPECT_LT(loudest, 32767);
}

// scripts/song-loudness.py on this capture: a line for every position of
// the song, each with the RMS of both channels from the first frame that
// shows the position to the first that shows the next, as measured here.
TEST_F(Show, LoudnessScriptMeasuresEveryPositionOfTheCapture) {
  const std::string python = kvo_test::FindOnPath("python3");
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  Wav wav;
  std::string why;
  ASSERT_TRUE(ReadWav(kDir + "/music.wav", &wav, &why)) << why;
  const kvo_test::RunResult r =
      kvo_test::Run({python, std::string(KVO_SOURCE_DIR) + "/scripts/song-loudness.py", kDir}, {},
                    120000);
  ASSERT_EQ(r.status, 0) << kvo_test::Describe(r);
  std::map<int, double> printed;
  const std::regex line("^ *([0-9]+) +[a-z0-9-]+ +[0-9.]+ +(-?[0-9.]+|-inf) +(-?[0-9.]+|-inf)$");
  for (const std::string &l : kvo_test::Lines(r.out)) {
    std::smatch m;
    if (std::regex_match(l, m, line)) printed[std::stoi(m[1])] = m[2] == "-inf" ? -INFINITY : std::stod(m[2]);
  }
  const int length = SongLength(std::string(KVO_RUN_DIR) + "/aac.xm");
  ASSERT_EQ((int)printed.size(), length) << r.out;
  std::vector<long> first(length + 1, 0);  // 0-based sample frame where each position starts
  for (long f = Frames(); f >= 1; f--)
    if (At(f).track >= 0 && At(f).track <= length) first[At(f).track] = (f - 1) * 44100 / kFps;
  first[length] = std::min<long>(first[length] ? first[length] : Frames() * 44100 / kFps,
                                 (long)wav.samples.size() / 2);
  for (int p = 0; p < length; p++) {
    double sum = 0;
    for (long i = 2 * first[p]; i < 2 * first[p + 1]; i++) sum += (double)wav.samples[i] * wav.samples[i];
    const double db = 20 * log10(sqrt(sum / (2.0 * (first[p + 1] - first[p]))) / 32768);
    EXPECT_NEAR(printed[p], db, 0.051) << "position " << p;
  }
  EXPECT_NE(r.out.find("dB apart"), std::string::npos) << r.out;
}

// ---- a short capture is the same show ----

TEST_F(Show, AShortCaptureIsTheStartOfTheWholeShow) {
  const long frames = 90;
  const std::string dir = std::string(SHOW_WORK_DIR) + "/start-of-show";
  RemoveTree(dir);
  RunResult r = RunDemo(CaptureEnv(dir, frames, false), 300);
  ASSERT_EQ(r.status, 0) << r.err;

  std::vector<TimelineLine> start;
  std::string why;
  ASSERT_TRUE(ReadTimeline(dir, &start, &why)) << why;
  ASSERT_EQ((long)start.size(), frames);
  std::string a, b;
  ASSERT_TRUE(ReadFile(dir + "/timeline.tsv", &a));
  ASSERT_TRUE(ReadFile(kDir + "/timeline.tsv", &b));
  EXPECT_EQ(a, b.substr(0, a.size()));

  ASSERT_TRUE(ReadFile(dir + "/music.wav", &a));
  ASSERT_TRUE(ReadFile(kDir + "/music.wav", &b));
  ASSERT_EQ(a.size(), 44 + (size_t)frames * 44100 / kFps * 4);
  EXPECT_TRUE(a.compare(44, std::string::npos, b, 44, a.size() - 44) == 0)
      << "the music of the first frames differs";

  EXPECT_EQ(ListDir(dir, "frame-").size(), (size_t)frames);
  for (long f = 1; f <= frames; f++) {
    ASSERT_TRUE(ReadFile(FramePath(dir, f), &a));
    ASSERT_TRUE(ReadFile(FramePath(kDir, f), &b));
    ASSERT_TRUE(a == b) << "frame " << f << " differs";
  }
}

}  // namespace

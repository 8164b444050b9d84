// The fourteen scene files as the build makes them: they load, every frame
// name is an atlas frame, the scenes get the sprites they need, and every
// sprite shows at least partly on the 640 x 360 virtual screen.
#include <gtest/gtest.h>
#include <math.h>
#include <sys/stat.h>

#include <algorithm>

#include "boxtext.h"
#include "demotileset.h"
#include "fixtures.h"
#include "support/files.h"

namespace {

struct SceneFile {
  const char *name;
  unsigned min_sprites;
  bool animated;  // its scene runs spinboxes
};

// The names build the paths of both the .dat and the .txt file as well as the test names. Nothing
// here scans the data folder, so a new scene file is tested only once it has a row.
const SceneFile scene_files[] = {
    {"hello2", 1, true},    {"jojo2", 21, false},  {"knock2", 32, false},   {"beattemp", 2, false},
    {"beat2", 2, false},    {"beat3", 2, false},   {"darkclouds", 1, true}, {"lead2", 2, false},
    {"heart", 1, true},     {"tovrik", 1, true},   {"ferolin", 9, false},   {"eyezandrel", 1, true},
    {"redspin", 1, true},   {"redspin2", 1, true},
};

std::string path_of(const char *name) { return std::string(KVO_RUN_DIR) + "/data/" + name + ".dat"; }

// The atlas rows must be in place before the file is loaded, because its frame names are matched
// against them. The callers then read the sprites from the shared pools, which hold one scene at a
// time.
void load_scene(const char *name) {
  reset_pools({});
  memcpy(kvo_frame, demotileset, sizeof demotileset);
  kvo_frames = DEMO_TILESET_ROWS;
  boxart_loadfile(path_of(name).c_str());
}

struct box {
  float x0, y0, x1, y1;
};

// Where the renderer puts a sprite's quad, as its bounding box.
box drawn_box(const kvo_sprite_t &s) {
  // The frame is used as an index unchecked, so the caller must first make sure that it is an
  // atlas row.
  const kvo_frame_t &f = kvo_frame[s.frame];
  const float k = s.scale, X = (float)s.x1, Y = (float)s.y1;
  // Without rotation the quad grows from its top left corner: x1 = 100, scale 2, xoffset 3 and
  // width 10 give a left edge of 106 and a right edge of 126.
  if (s.rotation == 0.0f) {
    const float l = X + k * (float)f.xoffset, t = Y + k * (float)f.yoffset;
    return {l, t, l + k * (float)f.width, t + k * (float)f.height};
  }
  // Half sizes are whole numbers before scaling, so an odd width loses a pixel: width 11 at scale
  // 2 gives A = 10, not 11. With x1 = 100 and xoffset 3 the centre is then 100 + 2 * (5 + 3 - 1) =
  // 114.
  const float A = (float)(f.width >> 1) * k, B = (float)(f.height >> 1) * k;
  const float cx = X + k * ((float)(f.width >> 1) + (float)f.xoffset - 1.0f);
  const float cy = Y + k * ((float)(f.height >> 1) + (float)f.yoffset - 1.0f);
  const double th = (double)s.rotation * 3.141592653589793 / 180.0;
  // The half extents of a turned rectangle; the absolute values keep them positive in every
  // quadrant. With A = 10 and B = 4, a quarter turn swaps them: ex = 4 and ey = 10.
  const float ex = (float)(fabs(A * cos(th)) + fabs(B * sin(th)));
  const float ey = (float)(fabs(A * sin(th)) + fabs(B * cos(th)));
  return {cx - ex, cy - ey, cx + ex, cy + ey};
}

class SceneFiles : public ::testing::TestWithParam<SceneFile> {};

TEST_P(SceneFiles, LoadsWithItsFramesAndFitsTheScreen) {
  const SceneFile &sf = GetParam();
  struct stat st;
  ASSERT_EQ(stat(path_of(sf.name).c_str(), &st), 0) << path_of(sf.name);
  EXPECT_LE(st.st_size, BOXART_MAX_FILESIZE);
  load_scene(sf.name);
  ASSERT_GE(kvo_sprites, sf.min_sprites);
  bool animated = false;
  for (uint32_t i = 0; i < kvo_sprites; i++) {
    SCOPED_TRACE(::testing::Message() << sf.name << " sprite " << i);
    const kvo_sprite_t &s = kvo_sprite[i];
    // This has to be an ASSERT, and to come before drawn_box, which would otherwise read a row
    // past the table.
    ASSERT_LT(s.frame, (uint32_t)DEMO_TILESET_ROWS) << "frame name not in the atlas";
    ASSERT_TRUE(isfinite(s.scale) && s.scale > 0.0f);
    ASSERT_TRUE(isfinite(s.rotation));
    const box b = drawn_box(s);
    // The comparisons are strict, so a box that only touches an edge, such as one with x1 = 0,
    // counts as off the screen.
    EXPECT_TRUE(b.x1 > 0.0f && b.x0 < 640.0f && b.y1 > 0.0f && b.y0 < 360.0f)
        << "drawn at (" << b.x0 << ", " << b.y0 << ")-(" << b.x1 << ", " << b.y1 << ")";
    // extra runs parallel to kvo_sprite: the same index is the same sprite. One moving sprite is
    // enough for the whole file.
    animated |= extra[i].delta_rot != 0 || extra[i].animationmode == BOXANIM_JITTER ||
                extra[i].animationmode == BOXANIM_PULSE;
  }
  // Checked one way only: a file marked false may still hold moving sprites.
  if (sf.animated) {
    EXPECT_TRUE(animated) << sf.name << " has nothing that spins, jitters or pulses";
  }
}

// The built file dumps back to its text form, less comments and blank lines:
// the text is in the canonical form and the build is up to date with it.
TEST_P(SceneFiles, DumpsBackToItsText) {
  const SceneFile &sf = GetParam();
  std::string dat, txt;
  ASSERT_TRUE(kvo_test::ReadFile(path_of(sf.name), &dat));
  ASSERT_TRUE(kvo_test::ReadFile(std::string(KVO_SOURCE_DIR) + "/data/" + sf.name + ".txt", &txt));
  const bytes data(dat.begin(), dat.end());
  std::string want;
  // Only a '#' in the first column makes a comment here; a line of spaces, or one with a leading
  // space before the '#', is kept and has to match the dump.
  for (const std::string &line : kvo_test::Lines(txt))
    if (!line.empty() && line[0] != '#') want += line + "\n";
  load_scene(sf.name);  // the atlas names, for dump's remarks
  EXPECT_EQ(boxtext_dump(data.data(), data.size()), want);
}

INSTANTIATE_TEST_SUITE_P(Data, SceneFiles, ::testing::ValuesIn(scene_files),
                         [](const ::testing::TestParamInfo<SceneFile> &i) { return std::string(i.param.name); });

unsigned count_mode(int mode) {
  unsigned n = 0;
  for (uint32_t i = 0; i < kvo_sprites; i++) n += extra[i].animationmode == mode;
  return n;
}

TEST(SceneFileContent, HeartPulses) {
  load_scene("heart");
  // The division rounds down and the comparison is strict: of 7 sprites at least 4 must pulse, and
  // an empty scene fails because 0 is not above 0.
  EXPECT_GT(count_mode(BOXANIM_PULSE), kvo_sprites / 2);
}

TEST(SceneFileContent, RedSpinsAreRedAndSpin) {
  for (const char *name : {"redspin", "redspin2"}) {
    SCOPED_TRACE(name);
    load_scene(name);
    // Looked up after load_scene, which fills the frame table that the names are searched in.
    const int red[] = {kvo_findframe("red1.png"), kvo_findframe("red2.png"), kvo_findframe("redstart0.png"),
                       kvo_findframe("ball0.png")};
    unsigned reds = 0, spinning = 0;
    for (uint32_t i = 0; i < kvo_sprites; i++) {
      reds += std::find(std::begin(red), std::end(red), (int)kvo_sprite[i].frame) != std::end(red);
      // Any nonzero step counts, so sprites turning either way are included, while those that only
      // jitter or pulse are not.
      spinning += extra[i].delta_rot != 0;
    }
    EXPECT_GT(reds, kvo_sprites / 2);
    EXPECT_GT(spinning, kvo_sprites / 2);
  }
}

}  // namespace

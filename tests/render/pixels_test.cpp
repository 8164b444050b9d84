// Real pixels: sprites of the real atlas out.png, drawn into the headless
// window, land where the quad arithmetic says, in their pictures' colours.
// The frame is saved as render_frame.png in this test's build folder.
#include <math.h>
#include <string.h>

#include <GLES/gl.h>
#include <gtest/gtest.h>
#include <lodepng.h>

#include "demotileset.h"
#include "gl_support.h"

using namespace kvo_render_test;

namespace {

const std::string kOutPng = std::string(KVO_RUN_DIR) + "/out.png";
const int kGrey = 60;  // the clear

struct Rgba {
  int r, g, b, a;
};

class Pixels : public testing::Test {
 protected:
  void SetUp() override {
    EnsureWindow();
    ResetPools();
    kvo_alphamode = 1;
    ASSERT_EQ(kvo_loadframeset(kOutPng.c_str(), nullptr, 0, demotileset, DEMO_TILESET_ROWS), 0);
    ASSERT_EQ(kvo_frames, 72u);
    unsigned char *px = nullptr;
    unsigned w, h;
    ASSERT_EQ(lodepng_decode32_file(&px, &w, &h, kOutPng.c_str()), 0u);
    atlas_.assign(px, px + (size_t)w * h * 4);
    atlas_side_ = w;
    free(px);
  }
  void TearDown() override { ResetPools(); }

  static uint32_t F(const char *name) {
    int32_t f = kvo_findframe(name);
    EXPECT_GE(f, 0) << name;
    return (uint32_t)f;
  }
  // The atlas texel of frame f at (x, y) inside its rectangle.
  Rgba Texel(uint32_t f, int x, int y) const {
    const uint8_t *p = &atlas_[((size_t)(kvo_frame[f].y1 + y) * atlas_side_ + kvo_frame[f].x1 + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // The texel laid over the clear colour with alpha blending.
  static Rgba Over(Rgba t, int bg = kGrey) {
    auto mix = [&](int c) { return (int)lround((c * t.a + bg * (255 - t.a)) / 255.0); };
    return {mix(t.r), mix(t.g), mix(t.b), 255};
  }
  static Rgba At(int x, int y) {
    const uint8_t *p = &LastFrame()[((size_t)y * kvo_screen_width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  static void ExpectColour(int x, int y, Rgba want, int tol, const char *what) {
    Rgba got = At(x, y);
    EXPECT_NEAR(got.r, want.r, tol) << what << " at " << x << "," << y;
    EXPECT_NEAR(got.g, want.g, tol) << what << " at " << x << "," << y;
    EXPECT_NEAR(got.b, want.b, tol) << what << " at " << x << "," << y;
  }
  static void Draw() {
    kvo_clear(kGrey, kGrey, kGrey, 255);
    kvo_render_to_screen();
    ASSERT_EQ(LastFrame().size(), (size_t)640 * 360 * 4);
  }
  std::vector<uint8_t> atlas_;
  size_t atlas_side_ = 0;
};

TEST_F(Pixels, PlainSpritesLandOnTheirQuads) {
  const uint32_t red = F("red1.png"), ball = F("ball1.png");
  Sprite(0, 20, 20, red, 1.0f, 0.0f);    // quad (21, 21)-(119, 119)
  Sprite(1, 140, 20, ball, 1.0f, 0.0f);  // quad (141, 21)-(238, 118)
  Draw();
  // Scale 1 puts every pixel centre on a texel centre: the texel itself.
  for (int y = 0; y < 98; y += 7)
    for (int x = 0; x < 98; x += 7) ExpectColour(21 + x, 21 + y, Over(Texel(red, x, y)), 2, "red1");
  for (int y = 0; y < 97; y += 6)
    for (int x = 0; x < 97; x += 6) ExpectColour(141 + x, 21 + y, Over(Texel(ball, x, y)), 2, "ball1");
  // Just outside the quads: the clear.
  ExpectColour(20, 60, {kGrey, kGrey, kGrey, 255}, 0, "left of red1");
  ExpectColour(119, 60, {kGrey, kGrey, kGrey, 255}, 0, "right of red1");
  ExpectColour(60, 20, {kGrey, kGrey, kGrey, 255}, 0, "above red1");
  ExpectColour(60, 119, {kGrey, kGrey, kGrey, 255}, 0, "below red1");
  // The ball's corners are transparent: the clear shows through.
  ExpectColour(142, 22, {kGrey, kGrey, kGrey, 255}, 1, "ball1 corner");
  Rgba centre = At(141 + 48, 21 + 48);
  EXPECT_GT(centre.b, 150);
  EXPECT_LT(centre.r, 120);
}

TEST_F(Pixels, FontStripShowsItsLetters) {
  const uint32_t font = F("civfont_uppercase.png");
  Sprite(0, 10, 300, font, 1.0f, 0.0f);
  Draw();
  // 'A': "..###.." on the top row, "#######" on row 4, cell 8 wide.
  const char *a[7] = {"..###..", ".##.##.", "##...##", "##...##", "#######", "##...##", "##...##"};
  for (int y = 0; y < 7; y++)
    for (int x = 0; x < 8; x++) {
      bool ink = x < 7 && a[y][x] == '#';
      ExpectColour(10 + x, 300 + y, ink ? Rgba{255, 255, 255, 255} : Rgba{kGrey, kGrey, kGrey, 255}, 1, "A");
    }
}

TEST_F(Pixels, EnlargedAndRotatedSprites) {
  const uint32_t blue = F("blue1.png"), green = F("green1.png");
  // Blue box at scale 2: grown quad (300, 20)-(500, 220), texel (x, y) of the
  // box covers window pixels 302 + 2x .. 303 + 2x.
  Sprite(0, 300, 20, blue, 2.0f, 0.0f);
  // Green box at 45 degrees, scale 1: centre (X + 49 + 0, Y + 49 + 0).
  Sprite(1, 500, 150, green, 1.0f, 45.0f);
  Draw();
  ExpectColour(400, 120, Over(Texel(blue, 49, 49)), 3, "blue1 x2 centre");
  ExpectColour(303, 23, Over(Texel(blue, 0, 0)), 12, "blue1 x2 near corner");
  ExpectColour(299, 120, {kGrey, kGrey, kGrey, 255}, 0, "left of blue1 x2");
  const int cx = 549, cy = 199;
  ExpectColour(cx, cy, Over(Texel(green, 49, 49)), 3, "green1 rotated centre");
  // Along the diagonals of a box turned 45 degrees: the corners now point
  // up, down, left and right, 49 * sqrt 2 = 69 pixels from the centre.
  ExpectColour(cx, cy - 60, Over(Texel(green, 49, 49)), 40, "green1 rotated, towards its top corner");
  ExpectColour(cx + 60, cy, Over(Texel(green, 49, 49)), 40, "green1 rotated, towards its right corner");
  // Where the unrotated box's corners were there is nothing now.
  ExpectColour(cx - 45, cy - 45, {kGrey, kGrey, kGrey, 255}, 0, "old corner");
  ExpectColour(cx + 45, cy + 45, {kGrey, kGrey, kGrey, 255}, 0, "old corner");
}

TEST_F(Pixels, LaterSpritesOverEarlierHiddenAndFramelessNot) {
  const uint32_t red = F("red1.png"), white = F("white1.png");
  Sprite(0, 20, 150, red, 1.0f, 0.0f);
  Sprite(1, 70, 150, white, 1.0f, 0.0f);        // over the right half of red1
  Sprite(2, 20, 150, white, 1.0f, 0.0f)->visible = 0;
  Sprite(3, 20, 150, (uint32_t)-1, 1.0f, 0.0f);  // no frame: nothing drawn
  Draw();
  ExpectColour(40, 200, Over(Texel(red, 19, 49)), 2, "red1 left half");
  ExpectColour(110, 200, Over(Texel(white, 39, 49)), 2, "white1 over red1");
}

// Many sprites of the real atlas, saved for looking at.
TEST_F(Pixels, ShowcaseFrameSaved) {
  struct Item {
    const char *name;
    int x, y;
    float scale, rotation;
  } items[] = {
      {"white1.png", 4, 4, 0.5f, 0},       {"red1.png", 58, 4, 0.5f, 0},       {"green1.png", 112, 4, 0.5f, 0},
      {"blue1.png", 166, 4, 0.5f, 0},      {"black5.png", 220, 4, 0.5f, 0},    {"blacksmooth0.png", 274, 4, 0.5f, 0},
      {"orange0.png", 328, 4, 0.5f, 0},    {"green0.png", 382, 4, 0.5f, 0},    {"blue0.png", 436, 4, 0.5f, 0},
      {"ping0.png", 490, 4, 0.5f, 0},      {"ball0.png", 544, 4, 0.5f, 0},     {"ball1.png", 590, 4, 0.5f, 0},
      {"white2.png", 4, 60, 0.5f, 10},     {"red2.png", 60, 60, 0.5f, 20},     {"green2.png", 116, 60, 0.5f, 30},
      {"blue2.png", 172, 60, 0.5f, 40},    {"black6.png", 228, 60, 0.5f, 50},  {"bluesun0.png", 290, 56, 0.8f, 0},
      {"bluesun1.png", 360, 56, 0.8f, 15}, {"flare2.png", 430, 56, 0.8f, 0},   {"flare3.png", 500, 64, 1.0f, 0},
      {"pongsmooth0.png", 560, 56, 0.8f, 0}, {"smoothline0.png", 600, 56, 0.8f, 0},
      {"white3.png", 4, 124, 0.7f, 0},     {"64black002.png", 52, 124, 0.7f, 0}, {"white4.png", 100, 124, 0.7f, -8},
      {"64black001.png", 146, 124, 0.7f, 8}, {"water0.png", 196, 124, 1.0f, 0}, {"water1.png", 240, 128, 1.0f, 0},
      {"whitesquare1.png", 280, 128, 1.0f, 0}, {"blacksquare0.png", 324, 128, 1.0f, 0},
      {"whitebrush0.png", 368, 128, 1.0f, 0}, {"orangebrush0.png", 410, 128, 1.0f, 0},
      {"whitestick0.png", 452, 128, 1.0f, 0}, {"black3.png", 494, 128, 1.0f, 0}, {"thumb0.png", 536, 128, 1.0f, 0},
      {"clownhand0.png", 576, 128, 1.5f, 0},
      {"stamp0.png", 4, 180, 1.0f, 0},     {"stamp1.png", 46, 180, 1.0f, -6},  {"stamp2.png", 88, 180, 1.0f, 4},
      {"stamp3.png", 130, 180, 1.0f, 0},   {"stamp4.png", 172, 180, 1.0f, 8},  {"stamp5.png", 214, 180, 1.0f, 0},
      {"whitesquare0.png", 256, 180, 1.0f, 0}, {"black0.png", 298, 180, 1.0f, 0}, {"color2.png", 340, 180, 1.0f, 0},
      {"black1.png", 382, 180, 1.0f, 0},   {"color0.png", 424, 180, 1.0f, 0},  {"color1.png", 466, 180, 1.0f, 0},
      {"black2.png", 508, 180, 1.0f, 0},   {"star1.png", 550, 180, 1.0f, 0},   {"catmarking0.png", 592, 180, 1.0f, 0},
      {"32white002.png", 4, 226, 1.0f, 0}, {"halblue0.png", 40, 226, 1.0f, 0}, {"darkgreen0.png", 64, 226, 1.0f, 0},
      {"dots0.png", 84, 220, 1.0f, 0},     {"color3.png", 124, 220, 1.0f, 0},  {"32star001.png", 164, 224, 1.0f, 20},
      {"smallstamp0.png", 190, 220, 1.0f, 0}, {"smallstamp1.png", 212, 220, 1.0f, 0},
      {"smallstamp2.png", 234, 220, 1.0f, 0}, {"smallstamp3.png", 256, 220, 1.0f, 0},
      {"smallstamp4.png", 278, 220, 1.0f, 0}, {"smallstamp5.png", 300, 220, 1.0f, 0},
      {"brightorange0.png", 340, 226, 1.0f, 0}, {"smallstar1.png", 350, 214, 1.0f, 0},
      {"smallstar0.png", 380, 214, 1.0f, 30}, {"redstart0.png", 410, 214, 1.0f, 0}, {"cyanstar0.png", 440, 214, 1.0f, 0},
      {"ball0.png", 480, 220, 0.4f, 0},    {"ball1.png", 520, 220, 0.4f, 0},
      {"civfont_uppercase.png", 10, 280, 1.0f, 0}, {"civfontorange.png", 10, 296, 1.0f, 0},
      {"font4x5.png", 10, 312, 1.0f, 0},   {"civfontorange.png", 10, 324, 1.6f, 0},
      {"star1.png", 560, 270, 2.0f, 25},   {"flare3.png", 500, 300, 1.2f, 45},
  };
  uint32_t n = 0;
  for (const Item &it : items) Sprite(n++, it.x, it.y, F(it.name), it.scale, it.rotation);
  Draw();
  EXPECT_EQ(kvo_render_vertexes(), n * 18);
  // More than the clear. (The frame's alpha is blended too, so it is not
  // 255 everywhere; the window shows it opaque.)
  int differing = 0;
  for (size_t i = 0; i < LastFrame().size(); i += 4) {
    differing += LastFrame()[i] != kGrey || LastFrame()[i + 1] != kGrey || LastFrame()[i + 2] != kGrey;
  }
  EXPECT_GT(differing, 640 * 360 / 4);
  const std::string path = std::string(KVO_TEST_OUTPUT_DIR) + "/render_frame.png";
  std::vector<uint8_t> rgb;
  for (size_t i = 0; i < LastFrame().size(); i += 4) rgb.insert(rgb.end(), &LastFrame()[i], &LastFrame()[i] + 3);
  EXPECT_EQ(lodepng_encode24_file(path.c_str(), rgb.data(), 640, 360), 0u);
}

}  // namespace

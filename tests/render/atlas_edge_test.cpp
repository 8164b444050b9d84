// Frames on the atlas's edges, scaled and rotated: the grown texture
// rectangle (one texel beyond the frame) stays inside the picture, and the
// sprite shows its own texels, not a wrapped coordinate's or the far side's.
// A 64 x 64 fixture atlas of blue holds six 16 x 16 frames of four coloured
// quadrants, each with the two-texel ring the atlas maker bleeds around a
// frame (the frame's own edge colours) where the picture has room for it:
// the grown rectangle's outer texel is filtered with the one beyond it.
// The frames are drawn through Mesa's llvmpipe in the headless window; the
// picture is saved as atlas_edge_frame.png in this test's build folder.
#include <math.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lodepng.h>

#include "gl_support.h"

using namespace kvo_render_test;

namespace {

const int kSize = 64, kSide = 16, kGrey = 60;

struct Colour {
  int r, g, b;
};
// Quadrants TL, TR, BL, BR: none has blue, the atlas's colour around them.
const Colour kQuadrant[4] = {{255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {255, 128, 0}};
const Colour kAtlasBlue = {0, 0, 255};

struct EdgeFrame {
  const char *name;
  uint32_t x1, y1;
};
const EdgeFrame kFrames[] = {
    {"left", 0, 24},     {"top", 24, 0},          {"right", 48, 24},
    {"bottom", 24, 48},  {"top-left", 0, 0},      {"bottom-right", 48, 48},
};
const uint32_t kXoffset = 2, kYoffset = 3;

Colour QuadrantAt(int x, int y) { return kQuadrant[(y >= kSide / 2) * 2 + (x >= kSide / 2)]; }

std::vector<unsigned char> EdgeAtlas() {
  std::vector<uint8_t> rgba((size_t)kSize * kSize * 4);
  auto put = [&](int x, int y, Colour c) {
    uint8_t *p = &rgba[((size_t)y * kSize + x) * 4];
    p[0] = (uint8_t)c.r, p[1] = (uint8_t)c.g, p[2] = (uint8_t)c.b, p[3] = 255;
  };
  for (int y = 0; y < kSize; y++)
    for (int x = 0; x < kSize; x++) put(x, y, kAtlasBlue);
  for (const EdgeFrame &f : kFrames)
    for (int y = -2; y <= kSide + 1; y++)
      for (int x = -2; x <= kSide + 1; x++) {
        const int ax = (int)f.x1 + x, ay = (int)f.y1 + y;
        if (ax < 0 || ay < 0 || ax >= kSize || ay >= kSize) continue;
        put(ax, ay, QuadrantAt(std::min(std::max(x, 0), kSide - 1), std::min(std::max(y, 0), kSide - 1)));
      }
  return EncodeRgba(rgba, kSize, kSize);
}

class AtlasEdge : public testing::Test {
 protected:
  void SetUp() override {
    EnsureWindow();
    ResetPools();
    kvo_alphamode = 1;
    std::vector<kvo_frame_t> rows;
    for (const EdgeFrame &f : kFrames) rows.push_back(Frame(f.name, f.x1, f.y1, kXoffset, kYoffset, kSide, kSide));
    const std::vector<unsigned char> png = EdgeAtlas();
    ASSERT_EQ(kvo_loadframeset(nullptr, png.data(), (int32_t)png.size(), rows.data(), (int32_t)rows.size()), 0)
        << kvo_loadframeset_failure();
    ASSERT_EQ(kvo_frames, (uint32_t)rows.size());
  }
  void TearDown() override { ResetPools(); }
};

// What the grown rectangle of a frame at (x1, y1) is: one texel more on
// every side the atlas has room on.
struct Grown {
  uint32_t x0, y0, w, h, left, top;
};
Grown GrownOf(const EdgeFrame &f) {
  const uint32_t left = f.x1 > 0, top = f.y1 > 0;
  const uint32_t right = f.x1 + kSide < (uint32_t)kSize, bottom = f.y1 + kSide < (uint32_t)kSize;
  return {f.x1 - left, f.y1 - top, left + kSide + right, top + kSide + bottom, left, top};
}

TEST_F(AtlasEdge, GrownTexelRectangleStaysInsideTheAtlas) {
  const struct {
    float scale, rotation;
  } cases[] = {{2.0f, 0.0f}, {1.5f, 30.0f}, {1.0f, 90.0f}, {0.5f, -45.0f}};
  for (const auto &c : cases)
    for (uint32_t i = 0; i < kvo_frames; i++) {
      SCOPED_TRACE(std::string(kFrames[i].name) + " scale " + std::to_string(c.scale) + " rotation " +
                   std::to_string(c.rotation));
      kvo_sprites = 0;
      Sprite(0, 100, 50, i, c.scale, c.rotation);
      kvo_render_to_screen();
      ASSERT_EQ(kvo_render_texels(), 12u);
      const float *t = kvo_render_texel_buffer();
      const Grown g = GrownOf(kFrames[i]);
      // Texel pairs TL, TR, BL, TR, BL, BR: u1 v1, u2 v1, u1 v2, ...
      EXPECT_EQ(t[0], (float)g.x0 / kSize);
      EXPECT_EQ(t[1], (float)g.y0 / kSize);
      EXPECT_EQ(t[10], (float)(g.x0 + g.w) / kSize);
      EXPECT_EQ(t[11], (float)(g.y0 + g.h) / kSize);
      for (int k = 0; k < 12; k++) {
        EXPECT_GE(t[k], 0.0f) << "texel float " << k;
        EXPECT_LE(t[k], 1.0f) << "texel float " << k;
      }
      if (c.rotation == 0.0f) {
        // The quad grows with its texels: a texel still covers `scale` pixels.
        const float *v = kvo_render_vertex_buffer();
        EXPECT_EQ(v[0], 100 + c.scale * ((float)kXoffset - (float)g.left));
        EXPECT_EQ(v[1], 50 + c.scale * ((float)kYoffset - (float)g.top));
        EXPECT_EQ(v[15], v[0] + c.scale * (float)g.w);
        EXPECT_EQ(v[16], v[1] + c.scale * (float)g.h);
      }
    }
}

TEST_F(AtlasEdge, FrameInsideTheAtlasKeepsItsOneTexelRing) {
  // A frame one texel in from the corner is grown on every side, as ever.
  kvo_frame[0].x1 = 1, kvo_frame[0].y1 = 1;
  Sprite(0, 100, 50, 0, 2.0f, 0.0f);
  kvo_render_to_screen();
  const float *t = kvo_render_texel_buffer(), *v = kvo_render_vertex_buffer();
  EXPECT_EQ(t[0], 0.0f);
  EXPECT_EQ(t[1], 0.0f);
  EXPECT_EQ(t[10], 18.0f / kSize);
  EXPECT_EQ(t[11], 18.0f / kSize);
  EXPECT_EQ(v[0], 100 + 2.0f * (kXoffset - 1.0f));
  EXPECT_EQ(v[15], v[0] + 2.0f * 18);
}

// Where texel (tx, ty) of frame f (tx, ty from its top-left, texel centres
// at + 0.5) lands for a sprite at (X, Y), scale k, rotation r degrees.
void Land(int X, int Y, float k, float r, double tx, double ty, int *px, int *py) {
  const double hw = kSide / 2, hh = kSide / 2;
  if (r == 0.0f) {
    *px = (int)floor(X + k * (kXoffset + tx));
    *py = (int)floor(Y + k * (kYoffset + ty));
    return;
  }
  const double cx = X + k * (hw + kXoffset - 1.0), cy = Y + k * (hh + kYoffset - 1.0);
  const double dx = k * (tx - hw), dy = k * (ty - hh), th = r * M_PI / 180.0;
  *px = (int)floor(cx + dx * cos(th) - dy * sin(th));
  *py = (int)floor(cy + dx * sin(th) + dy * cos(th));
}

TEST_F(AtlasEdge, EdgeFramesShowTheirOwnTexelsScaledAndRotated) {
  const struct {
    float scale, rotation;
  } cases[] = {{3.0f, 0.0f}, {3.0f, 30.0f}, {2.5f, -120.0f}};
  // Six frames in a row, one picture per case, saved side by side.
  std::vector<uint8_t> saved;
  for (const auto &c : cases) {
    kvo_sprites = 0;
    for (uint32_t i = 0; i < kvo_frames; i++) Sprite(i, 20 + 100 * (int)i, 120, i, c.scale, c.rotation);
    kvo_clear(kGrey, kGrey, kGrey, 255);
    kvo_render_to_screen();
    const std::vector<uint8_t> &px = LastFrame();
    ASSERT_EQ(px.size(), (size_t)640 * 360 * 4);
    for (uint32_t i = 0; i < kvo_frames; i++) {
      SCOPED_TRACE(std::string(kFrames[i].name) + " scale " + std::to_string(c.scale) + " rotation " +
                   std::to_string(c.rotation));
      // Each quadrant's middle shows that quadrant's colour.
      for (int q = 0; q < 4; q++) {
        int x, y;
        Land(20 + 100 * (int)i, 120, c.scale, c.rotation, (q % 2) ? 12 : 4, (q / 2) ? 12 : 4, &x, &y);
        const uint8_t *p = &px[((size_t)y * 640 + x) * 4];
        EXPECT_NEAR(p[0], kQuadrant[q].r, 40) << "quadrant " << q << " at " << x << "," << y;
        EXPECT_NEAR(p[1], kQuadrant[q].g, 40) << "quadrant " << q << " at " << x << "," << y;
        EXPECT_NEAR(p[2], kQuadrant[q].b, 40) << "quadrant " << q << " at " << x << "," << y;
      }
    }
    // Nowhere a trace of the atlas's blue: no texel from outside a frame's
    // ring, none from the far side of the picture.
    int blue = 0, first = -1;
    for (size_t i = 0; i < px.size(); i += 4)
      if (px[i + 2] > kGrey + 20) {
        if (first < 0) first = (int)(i / 4);
        blue++;
      }
    EXPECT_EQ(blue, 0) << "pixels with the atlas's blue, the first at " << first % 640 << "," << first / 640
                       << " (scale " << c.scale << ", rotation " << c.rotation << ")";
    saved.insert(saved.end(), px.begin() + 640 * 100 * 4, px.begin() + 640 * 200 * 4);
  }
  std::vector<uint8_t> rgb;
  for (size_t i = 0; i < saved.size(); i += 4) rgb.insert(rgb.end(), &saved[i], &saved[i] + 3);
  const std::string path = std::string(KVO_TEST_OUTPUT_DIR) + "/atlas_edge_frame.png";
  EXPECT_EQ(lodepng_encode24_file(path.c_str(), rgb.data(), 640, (unsigned)(saved.size() / 4 / 640)), 0u);
}

}  // namespace

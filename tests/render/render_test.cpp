// The sprite renderer: its buffers, quad arithmetic, GL state
// and swap, on a real GL context.
#include <math.h>
#include <string.h>

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "gl_support.h"

using namespace kvo_render_test;

namespace {

// Corner order of a quad in the buffers: TL, TR, BL, TR, BL, BR.
struct Quad {
  // The four distinct corners; the six buffered vertices of two triangles are folded into them by
  // QuadAt.
  float x[4], y[4];  // TL, TR, BL, BR
  // Two opposite corners are enough, since the texture rectangle stays upright even when the
  // sprite is rotated.
  float u1, v1, u2, v2;
};

class Renderer : public testing::Test {
 protected:
  void SetUp() override {
    EnsureWindow();
    ResetPools();
    // The alpha mode is a global that some tests change, so it is set here and put back in
    // TearDown.
    kvo_alphamode = 1;
    // Frameset 0: a 1024-wide texture name 0 (the arithmetic only reads size).
    kvo_frameset[0].used = 1;
    kvo_frameset[0].size = 1024;
    kvo_framesets = 1;
    // Frame takes the atlas position, the offset inside the sprite, then the size. Here the texels
    // start at (13, 1), the quad is shifted by (1, 1) and measures 98x98.
    kvo_frame[0] = Frame("a.png", 13, 1, 1, 1, 98, 98);
    kvo_frame[1] = Frame("b.png", 853, 103, 4, 3, 72, 73);
    kvo_frame[0].frameset = kvo_frame[1].frameset = 0;
    // Indices 0 and 1 are loaded; SpriteWithoutAFrameIsSkipped relies on 2 being the first index
    // past the end.
    kvo_frames = 2;
  }
  void TearDown() override {
    ResetPools();
    kvo_alphamode = 1;
  }

  // Quad q of the last frame, checking that its six vertices and texels
  // repeat the corners in the renderer's order.
  static Quad QuadAt(uint32_t q) {
    // A quad takes six vertices of three floats (18) and six texel pairs (12).
    const float *v = kvo_render_vertex_buffer() + q * 18;
    const float *t = kvo_render_texel_buffer() + q * 12;
    Quad r;
    const int corner_of_vertex[6] = {0, 1, 2, 1, 2, 3};
    for (int i = 0; i < 6; i++) {
      int c = corner_of_vertex[i];
      // Vertices 0, 1, 2 and 5 are the first use of their corner and store it. Vertices 3 and 4
      // are compared with what vertices 1 and 2 stored, which is how a wrong repeat is caught.
      if (i < 3 || i == 5) r.x[c] = v[i * 3], r.y[c] = v[i * 3 + 1];
      EXPECT_EQ(v[i * 3], r.x[c]);
      EXPECT_EQ(v[i * 3 + 1], r.y[c]);
      EXPECT_EQ(v[i * 3 + 2], 0.0f);
    }
    r.u1 = t[0], r.v1 = t[1], r.u2 = t[10], r.v2 = t[11];
    const float want[12] = {r.u1, r.v1, r.u2, r.v1, r.u1, r.v2, r.u2, r.v1, r.u1, r.v2, r.u2, r.v2};
    for (int i = 0; i < 12; i++) EXPECT_EQ(t[i], want[i]) << "texel float " << i;
    return r;
  }
};

// The list must hold eight floats, x then y for each corner in the order of the names below,
// because it is read without a length check.
void ExpectCorners(const Quad &q, std::initializer_list<float> xy, double tol = 1e-4) {
  const float *c = xy.begin();
  const char *names[4] = {"top-left", "top-right", "bottom-left", "bottom-right"};
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(q.x[i], c[i * 2], tol) << names[i];
    EXPECT_NEAR(q.y[i], c[i * 2 + 1], tol) << names[i];
  }
}

// One texel of a 1024 atlas is about 0.00098, so this tolerance still tells a grown rectangle from
// a plain one.
void ExpectTexture(const Quad &q, double u1, double v1, double u2, double v2) {
  EXPECT_NEAR(q.u1, u1, 1e-4);
  EXPECT_NEAR(q.v1, v1, 1e-4);
  EXPECT_NEAR(q.u2, u2, 1e-4);
  EXPECT_NEAR(q.v2, v2, 1e-4);
}

// ---- the worked quads ----

TEST_F(Renderer, UnrotatedScaleOne) {
  Sprite(0, 100, 50, 0, 1.0f, 0.0f);
  kvo_render_to_screen();
  ASSERT_EQ(kvo_render_vertexes(), 18u);
  ASSERT_EQ(kvo_render_texels(), 12u);
  Quad q = QuadAt(0);
  ExpectCorners(q, {101, 51, 199, 51, 101, 149, 199, 149});
  ExpectTexture(q, 13 / 1024.0, 1 / 1024.0, 111 / 1024.0, 99 / 1024.0);
}

TEST_F(Renderer, UnrotatedScaleTwoIsGrown) {
  // Above scale 1 the rectangle gains a texel on each side: 98 becomes 100, doubled to 200. The
  // offset 1 drops to 0, so the quad starts at the sprite's own position.
  Sprite(0, 100, 50, 0, 2.0f, 0.0f);
  kvo_render_to_screen();
  Quad q = QuadAt(0);
  ExpectCorners(q, {100, 50, 300, 50, 100, 250, 300, 250});
  ExpectTexture(q, 12 / 1024.0, 0.0, 112 / 1024.0, 100 / 1024.0);
}

TEST_F(Renderer, RotatedThirtyDegreesScaleOneAndAHalf) {
  // Half sizes are 36 * 1.5 = 54 both ways, as 73 / 2 rounds down. The centre is 200 + (4 - 1) *
  // 1.5 + 54 = 258.5 across and 100 + (3 - 1) * 1.5 + 54 = 157 down. Turning (-54, -54) by 30
  // degrees gives (-19.77, -73.77), the first corner. The texels are grown by one on each side,
  // the quad is not.
  Sprite(0, 200, 100, 1, 1.5f, 30.0f);
  kvo_render_to_screen();
  Quad q = QuadAt(0);
  ExpectCorners(q, {238.7346f, 83.2346f, 332.2654f, 137.2346f, 184.7346f, 176.7654f, 278.2654f, 230.7654f});
  ExpectTexture(q, 852 / 1024.0, 102 / 1024.0, 926 / 1024.0, 177 / 1024.0);
}

TEST_F(Renderer, RotatedNinetyDegreesScaleHalf) {
  // The centre is (9.5, 39) with half sizes of 18. A positive angle turns clockwise on the screen,
  // so the picture's top-left corner lands at the top right, (27.5, 21).
  Sprite(0, -10, 20, 1, 0.5f, 90.0f);
  kvo_render_to_screen();
  Quad q = QuadAt(0);
  ExpectCorners(q, {27.5f, 21, 27.5f, 57, -8.5f, 21, -8.5f, 57});
  ExpectTexture(q, 852 / 1024.0, 102 / 1024.0, 926 / 1024.0, 177 / 1024.0);
}

// ---- the edges of the paths ----

TEST_F(Renderer, ExactlyOneIsNotGrownJustAboveIs) {
  Sprite(0, 0, 0, 0, 1.0f, 0.0f);
  // The next float above 1 is enough to grow the quad, so the comparison is strict and has no
  // tolerance.
  Sprite(1, 0, 0, 0, nextafterf(1.0f, 2.0f), 0.0f);
  Sprite(2, 0, 0, 0, 0.5f, 0.0f);
  kvo_render_to_screen();
  ExpectCorners(QuadAt(0), {1, 1, 99, 1, 1, 99, 99, 99});
  ExpectCorners(QuadAt(1), {0, 0, 100, 0, 0, 100, 100, 100});
  ExpectTexture(QuadAt(1), 12 / 1024.0, 0.0, 112 / 1024.0, 100 / 1024.0);
  ExpectCorners(QuadAt(2), {0.5f, 0.5f, 49.5f, 0.5f, 0.5f, 49.5f, 49.5f, 49.5f});
}

TEST_F(Renderer, NegativeZeroRotationIsUnrotated) {
  // Negative zero equals zero in a float comparison although its bits differ, so a bitwise test
  // would send this sprite down the rotated path.
  Sprite(0, 100, 50, 0, 1.0f, -0.0f);
  kvo_render_to_screen();
  ExpectCorners(QuadAt(0), {101, 51, 199, 51, 101, 149, 199, 149});
}

TEST_F(Renderer, FullTurnTakesTheRotatedPath) {
  // The angle is compared with zero as it stands, without reducing it to a single turn.
  Sprite(0, 100, 50, 0, 1.0f, 360.0f);
  Sprite(1, 100, 50, 0, 1.0f, -720.0f);
  kvo_render_to_screen();
  for (uint32_t i = 0; i < 2; i++) {
    Quad q = QuadAt(i);
    // Not grown, one pixel up and left of the unrotated quad, with the grown texels.
    ExpectCorners(q, {100, 50, 198, 50, 100, 148, 198, 148});
    ExpectTexture(q, 12 / 1024.0, 0.0, 112 / 1024.0, 100 / 1024.0);
  }
}

TEST_F(Renderer, OddSizeLosesAPixelWhenRotated) {
  kvo_frame[2] = Frame("odd.png", 5, 5, 0, 0, 9, 7);
  kvo_frame[2].frameset = 0;
  kvo_frames = 3;
  // Half a turn moves the top-left corner to centre plus half sizes: (3 + 4, 2 + 3) = (7, 5).
  Sprite(0, 0, 0, 2, 1.0f, 180.0f);
  kvo_render_to_screen();
  Quad q = QuadAt(0);
  // hw = 4, hh = 3: an 8 x 6 quad centred at (4 - 1, 3 - 1), turned half round.
  ExpectCorners(q, {7, 5, -1, 5, 7, -1, -1, -1});
}

// ---- which sprites are drawn ----

TEST_F(Renderer, HiddenAndUnusedSlotsAddNothingOrderKept) {
  Sprite(0, 10, 0, 0, 1.0f, 0.0f);
  Sprite(1, 20, 0, 0, 1.0f, 0.0f)->visible = 0;
  Sprite(2, 30, 0, 0, 1.0f, 0.0f)->used = 0;
  Sprite(3, 40, 0, 0, 1.0f, 0.0f);
  Sprite(4, 50, 0, 0, 1.0f, 0.0f)->visible = 2;  // any non-zero value
  kvo_render_to_screen();
  ASSERT_EQ(kvo_render_vertexes(), 54u);
  ASSERT_EQ(kvo_render_texels(), 36u);
  // Quads are packed without gaps, so quads 1 and 2 come from slots 3 and 4. The offset of frame 0
  // adds one to each x.
  EXPECT_EQ(QuadAt(0).x[0], 11.0f);
  EXPECT_EQ(QuadAt(1).x[0], 41.0f);
  EXPECT_EQ(QuadAt(2).x[0], 51.0f);
}

TEST_F(Renderer, OnlySlotsBelowTheCountAreDrawn) {
  Sprite(0, 10, 0, 0, 1.0f, 0.0f);
  Sprite(1, 20, 0, 0, 1.0f, 0.0f);
  // Slot 1 stays used and visible; lowering the count is what leaves it out.
  kvo_sprites = 1;
  kvo_render_to_screen();
  EXPECT_EQ(kvo_render_vertexes(), 18u);
}

TEST_F(Renderer, SpriteWithoutAFrameIsSkipped) {
  Sprite(0, 10, 0, 0, 1.0f, 0.0f);
  Sprite(1, 20, 0, (uint32_t)-1, 1.0f, 0.0f);  // the box-art reader's "no frame"
  // Scaled and rotated on purpose, so that the skip is also tried on a sprite bound for the
  // rotated path.
  Sprite(2, 30, 0, 2, 2.0f, 45.0f);            // == kvo_frames: not a loaded frame
  Sprite(3, 40, 0, 999999, 1.0f, 0.0f);
  Sprite(4, 50, 0, 1, 1.0f, 0.0f);
  kvo_render_to_screen();
  ASSERT_EQ(kvo_render_vertexes(), 36u);
  EXPECT_EQ(QuadAt(0).x[0], 11.0f);
  EXPECT_EQ(QuadAt(1).x[0], 54.0f);
}

TEST_F(Renderer, FiveThousandSpritesFillBothBuffersExactly) {
  // The three remainders mix both frames, scales 1, 1.5 and 2, and angles from 0 to 90, so plain,
  // grown and rotated quads share the full buffers.
  for (uint32_t i = 0; i < KVO_MAX_SPRITES; i++) Sprite(i, (int)(i % 600), (int)(i / 600), i % 2, 1.0f + (i % 3) * 0.5f, (float)(i % 4) * 30.0f);
  ASSERT_EQ(kvo_sprites, 5000u);
  kvo_render_to_screen();
  EXPECT_EQ(kvo_render_vertexes(), 90000u);
  EXPECT_EQ(kvo_render_texels(), 60000u);
  EXPECT_EQ(kvo_render_vertexes() / 3, 30000u);
  // The last quad is sprite 4999's: frame 1, scale 1.5 (4999 % 3 == 1), rotation 90.
  Quad q = QuadAt(4999);
  float X = (float)(4999 % 600), Y = (float)(4999 / 600);
  // At 90 degrees the top-left corner is the centre (X + 58.5, Y + 57) moved by (54, -54): with X
  // = 199 and Y = 8 that is (311.5, 11).
  EXPECT_NEAR(q.x[0], X + 54 + 58.5f, 1e-3);
  EXPECT_NEAR(q.y[0], Y - 54 + 57.0f, 1e-3);
}

TEST_F(Renderer, BuffersAreRebuiltEveryFrame) {
  Sprite(0, 10, 0, 0, 1.0f, 0.0f);
  Sprite(1, 20, 0, 0, 1.0f, 0.0f);
  kvo_render_to_screen();
  EXPECT_EQ(kvo_render_vertexes(), 36u);
  // Moving the sprite as well as lowering the count shows that the kept quad is recomputed, not
  // just that the total shrinks.
  kvo_sprite[0].x1 = 70;
  kvo_sprites = 1;
  kvo_render_to_screen();
  EXPECT_EQ(kvo_render_vertexes(), 18u);
  EXPECT_EQ(QuadAt(0).x[0], 71.0f);
}

// ---- GL state and the swap ----

TEST_F(Renderer, EmptyFrameStillBindsDrawsAndSwaps) {
  std::vector<unsigned char> png = TestPng(4, 4);
  // Drops the fixture's hand-made frameset, so that both framesets below have real textures. The
  // first load adds no frames, which makes the row of the second one frame 0.
  ResetPools();
  ASSERT_EQ(kvo_loadframeset(nullptr, png.data(), (int32_t)png.size(), nullptr, 0), 0);
  kvo_frame_t row = Frame("t.png", 1, 1, 0, 0, 2, 2);
  ASSERT_EQ(kvo_loadframeset(nullptr, png.data(), (int32_t)png.size(), &row, 1), 1);
  // Frame 0 belongs to frameset 1: its texture is the one bound.
  glBindTexture(GL_TEXTURE_2D, kvo_frameset[0].textureid);
  // Each state is set to the opposite of what is expected later, so the checks can pass only if
  // the render call sets it itself.
  glDisable(GL_TEXTURE_2D);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  ASSERT_EQ(kvo_sprites, 0u);
  int swaps = SwapCount();
  kvo_render_to_screen();
  EXPECT_EQ(SwapCount(), swaps + 1);
  EXPECT_EQ(kvo_render_vertexes(), 0u);
  EXPECT_EQ(kvo_render_texels(), 0u);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ((GLuint)bound, kvo_frameset[1].textureid);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
  GLvoid *vp = nullptr, *tp = nullptr;
  glGetPointerv(GL_VERTEX_ARRAY_POINTER, &vp);
  glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &tp);
  EXPECT_EQ(vp, (const void *)kvo_render_vertex_buffer());
  EXPECT_EQ(tp, (const void *)kvo_render_texel_buffer());
  // Stride starts at -1 because the expected value is 0, meaning tightly packed; a query that
  // wrote nothing would otherwise pass.
  GLint size = 0, type = 0, stride = -1;
  glGetIntegerv(GL_VERTEX_ARRAY_SIZE, &size);
  glGetIntegerv(GL_VERTEX_ARRAY_TYPE, &type);
  glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &stride);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(type, GL_FLOAT);
  EXPECT_EQ(stride, 0);
  glGetIntegerv(GL_TEXTURE_COORD_ARRAY_SIZE, &size);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

struct Blend {
  bool enabled;
  GLint src, dst;
};
Blend ReadBlend() {
  Blend b;
  b.enabled = glIsEnabled(GL_BLEND);
  glGetIntegerv(GL_BLEND_SRC, &b.src);
  glGetIntegerv(GL_BLEND_DST, &b.dst);
  return b;
}

TEST_F(Renderer, AlphaModes) {
  // 1234 alone selects GL_SRC_ALPHA as destination factor. Its neighbour 1233, a negative mode and
  // 2 all act like mode 1.
  struct {
    int mode;
    GLint dst;
  } cases[] = {{1, GL_ONE_MINUS_SRC_ALPHA}, {1234, GL_SRC_ALPHA}, {-1, GL_ONE_MINUS_SRC_ALPHA},
               {2, GL_ONE_MINUS_SRC_ALPHA}, {1233, GL_ONE_MINUS_SRC_ALPHA}};
  for (auto &c : cases) {
    // Reset before each case, so that a mode cannot pass on the blending left by the one before.
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    kvo_alphamode = c.mode;
    kvo_render_to_screen();
    Blend b = ReadBlend();
    EXPECT_TRUE(b.enabled) << c.mode;
    EXPECT_EQ(b.src, GL_SRC_ALPHA) << c.mode;
    EXPECT_EQ(b.dst, c.dst) << c.mode;
  }
}

TEST_F(Renderer, AlphaModeZeroLeavesBlendingAlone) {
  kvo_alphamode = 0;
  glDisable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
  kvo_render_to_screen();
  Blend b = ReadBlend();
  EXPECT_FALSE(b.enabled);
  EXPECT_EQ(b.src, GL_ONE);
  EXPECT_EQ(b.dst, GL_ZERO);
  // A second round with blending on and unusual factors: mode 0 has to keep whatever was set, not
  // merely leave blending off.
  glEnable(GL_BLEND);
  glBlendFunc(GL_DST_COLOR, GL_ONE);
  kvo_render_to_screen();
  b = ReadBlend();
  EXPECT_TRUE(b.enabled);
  EXPECT_EQ(b.src, GL_DST_COLOR);
  EXPECT_EQ(b.dst, GL_ONE);
}

TEST_F(Renderer, BuildWithoutGlMatchesTheRender) {
  Sprite(0, 100, 50, 0, 2.0f, 0.0f);
  Sprite(1, 200, 100, 1, 1.5f, 30.0f);
  kvo_render_to_screen();
  // Copied because the build below writes its floats into the same buffer; without the copy the
  // comparison would be of the buffer with itself.
  std::vector<float> v(kvo_render_vertex_buffer(), kvo_render_vertex_buffer() + 36);
  EXPECT_EQ(kvo_render_build(), 36u);
  EXPECT_EQ(0, memcmp(v.data(), kvo_render_vertex_buffer(), 36 * sizeof(float)));
}

}  // namespace

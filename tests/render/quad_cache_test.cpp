// The renderer's shortcuts give the floats of the plain arithmetic, bit for
// bit: the rotated corners kept per slot are never stale, and the texture
// coordinates of a power-of-two atlas (a multiply) equal the division.
#include <math.h>
#include <string.h>

#include <vector>

#include <gtest/gtest.h>

#include "gl_support.h"

using namespace kvo_render_test;

namespace {

class QuadCache : public testing::Test {
 protected:
  void SetUp() override {
    EnsureWindow();
    ResetPools();
    kvo_frameset[0].used = 1;
    kvo_frameset[0].size = 1024;
    kvo_framesets = 1;
    kvo_frame[0] = Frame("a.png", 853, 103, 4, 3, 72, 73);
    kvo_frame[1] = Frame("b.png", 13, 1, 1, 1, 98, 98);
    kvo_frame[2] = Frame("c.png", 500, 500, 0, 0, 72, 73);  // the same half sizes as a.png
    kvo_frame[0].frameset = kvo_frame[1].frameset = kvo_frame[2].frameset = 0;
    kvo_frames = 3;
  }
  void TearDown() override { ResetPools(); }

  // The 18 vertex floats of the only sprite drawn.
  static std::vector<float> OnlyQuad() {
    kvo_render_build();
    EXPECT_EQ(kvo_render_vertexes(), 18u);
    return std::vector<float>(kvo_render_vertex_buffer(), kvo_render_vertex_buffer() + 18);
  }
  // Only slot `slot` drawn, as (frame, scale, rotation).
  static void Only(uint32_t slot, uint32_t frame, float scale, float rotation) {
    for (uint32_t i = 0; i < kvo_sprites; i++) kvo_sprite[i].visible = 0;
    Sprite(slot, 200, 100, frame, scale, rotation);
  }
};

void ExpectSameBits(const std::vector<float> &a, const std::vector<float> &b, const char *what) {
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(0, memcmp(a.data(), b.data(), a.size() * sizeof(float))) << what;
}

// Slot 0 lives through a sequence of changes; after each one its quad must
// equal that of a slot that has never been drawn (nothing kept for it).
TEST_F(QuadCache, AKeptSlotMatchesAFreshOneAfterEveryChange) {
  struct Step {
    const char *what;
    uint32_t frame;
    float scale, rotation;
  } steps[] = {
      {"first build", 0, 1.5f, 30.0f},
      {"same again", 0, 1.5f, 30.0f},
      {"angle changed", 0, 1.5f, 31.0f},
      {"angle back", 0, 1.5f, 30.0f},
      {"scale changed", 0, 2.0f, 30.0f},
      {"frame of other half sizes", 1, 2.0f, 30.0f},
      {"frame of the same half sizes", 2, 2.0f, 30.0f},
      {"negative angle", 2, 2.0f, -30.0f},
      {"angle one ulp away", 2, 2.0f, nextafterf(-30.0f, 0.0f)},
      {"unrotated in between", 2, 2.0f, 0.0f},
      {"rotated again", 2, 2.0f, -30.0f},
  };
  uint32_t fresh = 100;
  for (const Step &s : steps) {
    Only(0, s.frame, s.scale, s.rotation);
    std::vector<float> kept = OnlyQuad();
    Only(fresh, s.frame, s.scale, s.rotation);
    std::vector<float> first = OnlyQuad();
    ExpectSameBits(kept, first, s.what);
    fresh++;
  }
}

// A new scene reuses slots: a sprite of another frame at the old angle.
TEST_F(QuadCache, PoolEmptiedAndRefilledGetsItsOwnQuads) {
  Only(0, 0, 1.5f, 45.0f);
  std::vector<float> before = OnlyQuad();
  ResetPools();
  SetUp();
  Only(0, 1, 1.5f, 45.0f);
  std::vector<float> after = OnlyQuad();
  Only(7, 1, 1.5f, 45.0f);
  ExpectSameBits(after, OnlyQuad(), "refilled slot");
  EXPECT_NE(before[0], after[0]);
}

// Texture coordinates equal (float)n / (float)size exactly, whether the size
// is a power of two (the multiply) or not (the division).
TEST_F(QuadCache, TextureCoordinatesAreTheExactQuotients) {
  for (uint32_t size : {1024u, 2048u, 256u, 1u, 1000u, 1023u, 3u}) {
    kvo_frameset[0].size = size;
    for (float rotation : {0.0f, 10.0f})
      for (float scale : {1.0f, 2.0f}) {
        Only(0, 0, scale, rotation);
        kvo_render_build();
        const float *t = kvo_render_texel_buffer();
        const bool grown = rotation != 0.0f || scale > 1.0f;
        const float ts = (float)size;
        const float u1 = (float)(grown ? 852 : 853) / ts, v1 = (float)(grown ? 102 : 103) / ts;
        const float u2 = u1 + (float)(grown ? 74 : 72) / ts, v2 = v1 + (float)(grown ? 75 : 73) / ts;
        EXPECT_EQ(t[0], u1) << size;
        EXPECT_EQ(t[1], v1) << size;
        EXPECT_EQ(t[10], u2) << size;
        EXPECT_EQ(t[11], v2) << size;
      }
  }
}

}  // namespace

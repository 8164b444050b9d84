// The opt-in indexed submission path against the default one: the same
// corners, and the same pixels read back from real llvmpipe GL.
#include <string.h>

#include <vector>

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "demotileset.h"
#include "gl_support.h"

using namespace kvo_render_test;

namespace {

const std::string kOutPng = std::string(KVO_RUN_DIR) + "/out.png";

// Every corner of a default-path quad (6 vertices of x, y, 0) beyond one
// edge of the 640 x 360 virtual screen.
bool WhollyOff(const float *v) {
  bool left = true, right = true, above = true, below = true;
  for (int k = 0; k < 6; k++) {
    const float x = v[k * 3], y = v[k * 3 + 1];
    left = left && x <= 0, right = right && x >= 640, above = above && y <= 0, below = below && y >= 360;
  }
  return left || right || above || below;
}

// Each test starts with the atlas as the only frameset and the default path selected, so frame i
// is row i of demotileset. Draw switches the path and returns the picture; Crowd fills the sprite
// slots from fixed arithmetic, so both paths get the same scene.
class Indexed : public testing::Test {
 protected:
  void SetUp() override {
    EnsureWindow();
    ResetPools();
    kvo_alphamode = 1;
    kvo_render_path = KVO_RENDER_TRIANGLES;
    ASSERT_EQ(kvo_loadframeset(kOutPng.c_str(), nullptr, 0, demotileset, DEMO_TILESET_ROWS), 0);
  }
  void TearDown() override {
    // The path is a global, so it is put back for later tests in the same process.
    kvo_render_path = KVO_RENDER_TRIANGLES;
    ResetPools();
  }
  static std::vector<uint8_t> Draw(int path) {
    kvo_render_path = path;
    // The same grey is the background that SamePixelsAsTheDefaultPath counts against. LastFrame is
    // returned by value, so the next draw cannot overwrite an earlier result.
    kvo_clear(60, 60, 60, 255);
    kvo_render_to_screen();
    return LastFrame();
  }
  // Sprites of every atlas frame, overlapping, at plain, grown and shrunk
  // scales, unrotated and turned, hidden ones and a frameless one between.
  static void Crowd(uint32_t n) {
    for (uint32_t i = 0; i < n; i++) {
      // x runs from -40 to 639 and y from -40 to 359, so sprites also hang over the edges. Scales
      // go from 0.4 to 1.9, and every third sprite is unrotated.
      kvo_sprite_t *s = Sprite(i, (int)((i * 37) % 680) - 40, (int)((i * 91) % 400) - 40, i % DEMO_TILESET_ROWS,
                               0.4f + 0.3f * (float)(i % 6), i % 3 == 0 ? 0.0f : (float)((i * 53) % 720) - 360.0f + 0.25f);
      // Slots 5, 22, 39 are hidden and slots 7, 36, 65 have no frame, so both paths must agree on
      // which slots they draw.
      if (i % 17 == 5) s->visible = 0;
      if (i % 29 == 7) s->frame = (uint32_t)-1;
    }
  }
};

TEST_F(Indexed, CornersAndTexelsAreTheDefaultPathsBitForBit) {
  Crowd(400);
  Draw(KVO_RENDER_TRIANGLES);
  const uint32_t quads = kvo_render_quads();
  ASSERT_EQ(quads * 18, kvo_render_vertexes());
  std::vector<float> v(kvo_render_vertex_buffer(), kvo_render_vertex_buffer() + quads * 18);
  std::vector<float> t(kvo_render_texel_buffer(), kvo_render_texel_buffer() + quads * 12);
  // The indexed path leaves out the quads wholly off the screen.
  std::vector<uint32_t> kept;
  for (uint32_t q = 0; q < quads; q++)
    if (!WhollyOff(&v[q * 18])) kept.push_back(q);
  ASSERT_LT(kept.size(), quads) << "the crowd has quads wholly off the screen";
  Draw(KVO_RENDER_INDEXED);
  ASSERT_EQ(kvo_render_quads(), kept.size());
  EXPECT_EQ(kvo_render_vertexes(), 0u);
  const float *xy = kvo_render_indexed_xy(), *uv = kvo_render_indexed_uv();
  // Default vertex order TL, TR, BL, TR, BL, BR; indexed corners TL, TR, BL, BR.
  const int corner[6] = {0, 1, 2, 1, 2, 3};
  for (uint32_t i = 0; i < kept.size(); i++)
    for (int k = 0; k < 6; k++) {
      const uint32_t q = kept[i];
      const float *p = &xy[i * 8 + corner[k] * 2], *c = &uv[i * 8 + corner[k] * 2];
      ASSERT_EQ(0, memcmp(p, &v[q * 18 + k * 3], 2 * sizeof(float))) << "quad " << q << " vertex " << k;
      ASSERT_EQ(0, memcmp(c, &t[q * 12 + k * 2], 2 * sizeof(float))) << "quad " << q << " texel " << k;
    }
}

// Sprites wholly beyond each edge, on each edge (partly on the screen, or
// touching it from outside), and inside: the indexed path leaves out
// exactly the ones beyond, and the picture is the default path's.
TEST_F(Indexed, LeavesOutOnlyQuadsWhollyOffTheScreenWithTheSamePixels) {
  struct Place {
    int x, y;
    float rotation;
    bool off;
  };
  // Frame 0 at scale 1; its size decides what "wholly" is.
  const kvo_frame_t &f = kvo_frame[0];
  const int w = (int)f.width, h = (int)f.height;
  const Place places[] = {
      {100, 100, 0, false},         {-w - 30, 100, 0, true},  {650, 100, 0, true},
      {100, -h - 30, 0, true},      {100, 370, 0, true},      {-w / 2, 100, 0, false},
      {640 - w / 2, 100, 0, false}, {100, -h / 2, 0, false},  {100, 360 - h / 2, 0, false},
      {-w - 30, -h - 30, 0, true},  {-w / 2, 100, 45.0f, false}, {660 + w, 100, 30.0f, true},
  };
  uint32_t expect = 0, slot = 0;
  for (const Place &p : places) {
    Sprite(slot++, p.x - (int)f.xoffset, p.y - (int)f.yoffset, 0, 1.0f, p.rotation);
    expect += p.off ? 0 : 1;
  }
  const std::vector<uint8_t> plain = Draw(KVO_RENDER_TRIANGLES);
  ASSERT_EQ(kvo_render_quads(), slot);
  uint32_t beyond = 0;
  for (uint32_t q = 0; q < slot; q++) beyond += WhollyOff(kvo_render_vertex_buffer() + q * 18);
  ASSERT_EQ(slot - beyond, expect) << "the places are not where the test meant them";
  const std::vector<uint8_t> indexed = Draw(KVO_RENDER_INDEXED);
  EXPECT_EQ(kvo_render_quads(), expect);
  EXPECT_TRUE(plain == indexed);
}

TEST_F(Indexed, SamePixelsAsTheDefaultPath) {
  for (uint32_t n : {3u, 300u, (uint32_t)KVO_MAX_SPRITES}) {
    ResetPools();
    // Called by hand because the pools were just emptied: it loads the atlas again for this sprite
    // count.
    SetUp();
    Crowd(n);
    std::vector<uint8_t> plain = Draw(KVO_RENDER_TRIANGLES);
    std::vector<uint8_t> indexed = Draw(KVO_RENDER_INDEXED);
    // A third draw shows whether GL state left by the indexed path changes what the default path
    // draws.
    std::vector<uint8_t> again = Draw(KVO_RENDER_TRIANGLES);
    ASSERT_EQ(plain.size(), (size_t)640 * 360 * 4);
    size_t differing = 0, drawn = 0;
    for (size_t i = 0; i < plain.size(); i++) differing += plain[i] != indexed[i];
    // Counts pixels that differ from the background, so two equally blank pictures cannot pass as
    // a match.
    for (size_t i = 0; i < plain.size(); i += 4) drawn += plain[i] != 60 || plain[i + 1] != 60 || plain[i + 2] != 60;
    EXPECT_EQ(differing, 0u) << n << " sprites";
    EXPECT_EQ(plain, again) << "the default path after the indexed one, " << n << " sprites";
    EXPECT_GT(drawn, 0u) << n << " sprites";
  }
}

TEST_F(Indexed, OneDrawFromTheIndexBufferLeftBound) {
  Crowd(10);
  Draw(KVO_RENDER_INDEXED);
  GLint element = 0, array = -1, size = 0;
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array);
  glGetIntegerv(GL_VERTEX_ARRAY_SIZE, &size);
  EXPECT_NE(element, 0);
  EXPECT_EQ(array, 0);
  EXPECT_EQ(size, 2);
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  // With nothing to draw: a draw of no indices, and the swap.
  ResetPools();
  SetUp();
  // Read after SetUp, so the difference counts just the empty draw's swap.
  int swaps = SwapCount();
  Draw(KVO_RENDER_INDEXED);
  EXPECT_EQ(kvo_render_quads(), 0u);
  EXPECT_EQ(SwapCount(), swaps + 1);
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace

// kvo_render_warm, the start-up draw that has llvmpipe build its shaders:
// on either path it changes no pixel, no buffer and no count, and raises no
// GL error, also before any atlas is loaded.
#include <vector>

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "demotileset.h"
#include "gl_support.h"
#include "kvolib_hooks.h"

using namespace kvo_render_test;

namespace {

// Returns a copy of the window's pixels, four bytes each, so an earlier picture can be compared
// with a later one.
std::vector<uint8_t> Window() {
  std::vector<uint8_t> rgba((size_t)kvo_screen_width * kvo_screen_height * 4);
  EXPECT_EQ(kvo_platform_read_pixels(rgba.data()), 0);
  return rgba;
}

// The parameter is the render path. It is a global, so TearDown puts the triangles path back for
// whatever test runs next in the process.
class Warm : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    EnsureWindow();
    ResetPools();
    kvo_render_path = GetParam();
  }
  void TearDown() override {
    kvo_render_path = KVO_RENDER_TRIANGLES;
    ResetPools();
  }
};

TEST_P(Warm, ChangesNoPixelBufferOrCount) {
  const std::string atlas = std::string(KVO_RUN_DIR) + "/out.png";
  ASSERT_EQ(kvo_loadframeset(atlas.c_str(), nullptr, 0, demotileset, DEMO_TILESET_ROWS), 0);
  // Odd slots are turned by 20 degrees and even ones are not, so both kinds of quad are in the
  // buffers.
  for (uint32_t i = 0; i < 40; i++) Sprite(i, (int)(i * 15), (int)(i * 7), i, 1.0f, i % 2 ? 20.0f : 0.0f);
  kvo_clear(60, 60, 60, 255);
  kvo_render_to_screen();
  const std::vector<uint8_t> before = Window();
  const uint32_t quads = kvo_render_quads(), vertexes = kvo_render_vertexes();
  // Copied before the warm draw, as the pointers lead to the renderer's own buffers. The vertex
  // count is already in floats, while a quad has 8 in the indexed buffer.
  std::vector<float> v(kvo_render_vertex_buffer(), kvo_render_vertex_buffer() + vertexes);
  std::vector<float> xy(kvo_render_indexed_xy(), kvo_render_indexed_xy() + quads * 8);
  kvo_render_warm();
  // Has the warm draw completed before the window is read.
  glFinish();
  EXPECT_EQ(Window(), before);
  EXPECT_EQ(kvo_render_quads(), quads);
  EXPECT_EQ(kvo_render_vertexes(), vertexes);
  EXPECT_EQ(v, std::vector<float>(kvo_render_vertex_buffer(), kvo_render_vertex_buffer() + vertexes));
  EXPECT_EQ(xy, std::vector<float>(kvo_render_indexed_xy(), kvo_render_indexed_xy() + quads * 8));
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  // The next frame is the same picture.
  kvo_clear(60, 60, 60, 255);
  kvo_render_to_screen();
  EXPECT_EQ(Window(), before);
}

// SetUp has emptied the pools, so no frameset is there to draw from.
TEST_P(Warm, BeforeAnyAtlasIsHarmless) {
  kvo_render_warm();
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

INSTANTIATE_TEST_SUITE_P(Paths, Warm, testing::Values(KVO_RENDER_TRIANGLES, KVO_RENDER_INDEXED),
                         [](const testing::TestParamInfo<int> &i) {
                           // Ends the test's name, as in
                           // Paths/Warm.BeforeAnyAtlasIsHarmless/Indexed; the names must differ
                           // between parameters.
                           return std::string(i.param == KVO_RENDER_INDEXED ? "Indexed" : "Default");
                         });

}  // namespace

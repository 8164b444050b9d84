// What a frame asks of GL on the headless window, counted at the calls
// (this program is linked with glClear and glFinish wrapped) on real llvmpipe
// GL: kvo_clear clears only the buffers the surface has, and a frame on the
// headless path is finished once.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "demotileset.h"
#include "gl_support.h"

extern "C" {
void __real_glClear(GLbitfield mask);
void __real_glFinish(void);
}

namespace {
std::vector<GLbitfield> clears;
int finishes;
}  // namespace

extern "C" void __wrap_glClear(GLbitfield mask) {
  clears.push_back(mask);
  __real_glClear(mask);
}

extern "C" void __wrap_glFinish(void) {
  finishes++;
  __real_glFinish();
}

using namespace kvo_render_test;

namespace {

const std::string kOutPng = std::string(KVO_RUN_DIR) + "/out.png";

TEST(GlCalls, ClearAsksOnlyForTheBuffersTheSurfaceHas) {
  EnsureWindow();
  GLint depth = -1, stencil = -1;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  clears.clear();
  kvo_clear(10, 20, 30, 255);
  ASSERT_FALSE(clears.empty());
  for (GLbitfield mask : clears) {
    if (depth == 0) {
      EXPECT_FALSE(mask & GL_DEPTH_BUFFER_BIT) << "a depth buffer the surface has not";
    }
    if (stencil == 0) {
      EXPECT_FALSE(mask & GL_STENCIL_BUFFER_BIT) << "a stencil buffer the surface has not";
    }
  }
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  // The colour is cleared all the same.
  kvo_render_to_screen();
  const std::vector<uint8_t> &frame = LastFrame();
  ASSERT_FALSE(frame.empty());
  EXPECT_EQ(frame[0], 10);
  EXPECT_EQ(frame[1], 20);
  EXPECT_EQ(frame[2], 30);
}

TEST(GlCalls, AHeadlessFrameIsFinishedOnce) {
  EnsureWindow();
  ResetPools();
  ASSERT_EQ(kvo_loadframeset(kOutPng.c_str(), nullptr, 0, demotileset, DEMO_TILESET_ROWS), 0);
  for (uint32_t i = 0; i < 20; i++) Sprite(i, (int)(i * 30), (int)(i * 15), i % DEMO_TILESET_ROWS, 1.0f, 0.0f);
  for (int path : {KVO_RENDER_TRIANGLES, KVO_RENDER_INDEXED}) {
    kvo_render_path = path;
    const int frames = 5;
    finishes = 0;
    for (int f = 0; f < frames; f++) {
      kvo_clear(60, 60, 60, 255);
      kvo_render_to_screen();
    }
    EXPECT_EQ(finishes, frames) << "path " << path;
  }
  kvo_render_path = KVO_RENDER_TRIANGLES;
  ResetPools();
}

}  // namespace

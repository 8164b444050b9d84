// The letterboxed viewport and the clear, read back from real GL (Mesa's
// llvmpipe) on the headless layer: one window, so one process, per case.
#include <limits.h>
#include <math.h>

#include <string>
#include <vector>

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "support/app_stub.h"
#include "kvolib.h"
#include "support/environment.h"
#include "window_layer.h"

// Each case sets environment variables and the application's fixed size, starts the library or
// calls init_ogl directly, then compares the library's globals, the GL state and the pixels read
// back with worked-out values. Pixel checks go through ReadWindow and CountWrongPixels, which
// reports a count and the first mismatch. The library keeps its window and viewport in globals, so
// settings must come before initialisation, and every test body returns early unless
// FirstWindowInProcess agrees. The last test swaps entries in the layer's function table to record
// what init_ogl asks for.
const kvo_window_ops *kvo_layer_headless_create(void);

namespace {

struct Rgba {
  int r, g, b, a;
};
const Rgba kFirstClear = {38, 64, 89, 255};  // 0.15, 0.25, 0.35 of 255
const Rgba kOrange = {255, 128, 0, 255};

// One window size with the geometry it must give. The bar is truncated to whole pixels and the
// picture takes the rest of the side, so its size can exceed the exact scale by a pixel or so. For
// 1824x984 the scaled width is 984 * 640 / 360 = 1749.3, the bar 37.3 becomes 37, and the width is
// 1824 - 2 * 37 = 1750.
struct ViewportCase {
  const char *name;
  const char *display;     // KVO_DISPLAYSIZE: the window's size
  const char *resolution;  // KVO_RESOLUTION, or null: the application's 640 x 360
  int viewport[4];         // x, y, width, height in window pixels
  // False where either side of the resolution is 0: no virtual screen exists, so the viewport is
  // the whole window and nothing is clipped.
  bool scissor;
  float ortho_w, ortho_h;  // the projection's extent
};

const ViewportCase kCases[] = {
    {"W1920x1080", "1920x1080", nullptr, {0, 0, 1920, 1080}, true, 640, 360},
    {"W1280x1024", "1280x1024", nullptr, {0, 152, 1280, 720}, true, 640, 360},
    {"W1000x360", "1000x360", nullptr, {180, 0, 640, 360}, true, 640, 360},
    {"W1824x984", "1824x984", nullptr, {37, 0, 1750, 984}, true, 640, 360},
    {"W720x480", "720x480", nullptr, {0, 37, 720, 406}, true, 640, 360},
    {"W1366x768BarOfAThirdTruncated", "1366x768", nullptr, {0, 0, 1366, 768}, true, 640, 360},
    {"Resolution320x180", "1000x360", "320x180", {180, 0, 640, 360}, true, 320, 180},
    {"Resolution0x0DrawsInWindowPixels", "1000x360", "0x0", {0, 0, 1000, 360}, false, 1000, 360},
    {"Resolution320x0DrawsInWindowPixels", "1000x360", "320x0", {0, 0, 1000, 360}, false, 1000, 360},
};

// The negative y scale with the +1 translation puts y = 0 at the top. For 640 x 360, x = 640 maps
// to 640 * 2 / 640 - 1 = 1 and y = 360 maps to -360 * 2 / 360 + 1 = -1.
void ExpectOrtho(const float *m, float w, float h) {
  // glOrtho(0, w, h, 0, -1, 1), column-major.
  const float want[16] = {2 / w, 0, 0, 0, 0, -2 / h, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
  for (int i = 0; i < 16; i++) EXPECT_NEAR(m[i], want[i], 1e-6) << "element " << i;
}

// Window pixels (origin top-left) of the whole surface, RGBA.
std::vector<unsigned char> ReadWindow(int w, int h) {
  std::vector<unsigned char> px((size_t)w * h * 4);
  // Rows come back without padding, which the buffer size and the index in CountWrongPixels both
  // rely on.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

// One step of tolerance per channel absorbs the rounding of float colours to bytes: 0.25 * 255 is
// 63.75, so 63 and 64 both pass.
bool Near(const unsigned char *p, const Rgba &c) {
  return abs(p[0] - c.r) <= 1 && abs(p[1] - c.g) <= 1 && abs(p[2] - c.b) <= 1 && abs(p[3] - c.a) <= 1;
}

// Counts the pixels that are not `inside` within the rectangle (GL
// coordinates, origin bottom-left) or not `outside` beyond it.
int CountWrongPixels(const std::vector<unsigned char> &px, int w, int h, const int *rect,
                     const Rgba &inside, const Rgba &outside, std::string *first) {
  int wrong = 0;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // The far edges are exclusive: {180, 0, 640, 360} takes in x from 180 to 819. A rectangle of
      // zero size has no inside, so all pixels are compared with outside.
      const bool in = x >= rect[0] && x < rect[0] + rect[2] && y >= rect[1] && y < rect[1] + rect[3];
      const unsigned char *p = &px[((size_t)y * w + x) * 4];
      if (!Near(p, in ? inside : outside)) {
        // Only the first mismatch is written; with none, the caller's string keeps what it held.
        if (!wrong++)
          *first = "(" + std::to_string(x) + "," + std::to_string(y) + ") = " + std::to_string(p[0]) +
                   "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
      }
    }
  return wrong;
}

class ViewportTest : public ::testing::TestWithParam<ViewportCase> {};

TEST_P(ViewportTest, GlStateAndClear) {
  if (!kvo_test::FirstWindowInProcess()) return;
  const ViewportCase &c = GetParam();
  kvo_test::EnvList env = {{"KVO_VIDEO", "headless"}, {"KVO_DISPLAYSIZE", c.display}};
  if (c.resolution) env.push_back({"KVO_RESOLUTION", c.resolution});
  kvo_test::ResetEnvironment(env);
  // Set before kvo_init, which works out the viewport and projection from it when KVO_RESOLUTION
  // is not given.
  kvo_fixed_width = 640;
  kvo_fixed_height = 360;
  kvo_init();
  const int sw = kvo_screen_width, sh = kvo_screen_height;

  GLint viewport[4], scissor[4], mode;
  glGetIntegerv(GL_VIEWPORT, viewport);
  for (int i = 0; i < 4; i++) EXPECT_EQ(viewport[i], c.viewport[i]) << "viewport " << i;
  EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), c.scissor ? GL_TRUE : GL_FALSE);
  if (c.scissor) {
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    for (int i = 0; i < 4; i++) EXPECT_EQ(scissor[i], c.viewport[i]) << "scissor " << i;
    EXPECT_EQ(kvo_viewport_left, c.viewport[0]);
    EXPECT_EQ(kvo_viewport_top, c.viewport[1]);
    EXPECT_EQ(kvo_viewport_right, c.viewport[0] + c.viewport[2]);
    EXPECT_EQ(kvo_viewport_bottom, c.viewport[1] + c.viewport[3]);
    EXPECT_EQ(kvo_viewport_width, c.viewport[2]);
    EXPECT_EQ(kvo_viewport_height, c.viewport[3]);
  } else {
    // Relies on the global still holding its initial zero, so no earlier viewport may have been
    // set in this process.
    EXPECT_EQ(kvo_viewport_width, 0);  // not written without a virtual screen
  }
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_PROJECTION);
  GLfloat projection[16], modelview[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  ExpectOrtho(projection, c.ortho_w, c.ortho_h);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  // In a 4 x 4 matrix the indices divisible by 5 (0, 5, 10, 15) are the diagonal, so this expects
  // the identity.
  for (int i = 0; i < 16; i++) EXPECT_EQ(modelview[i], i % 5 == 0 ? 1.0f : 0.0f);

  // The window's first clear covered it all; the clear covers the scissor box only.
  std::string first;
  // Both colours are the same, so the rectangle plays no part and the whole window is checked,
  // bars included. It must run before kvo_clear paints over the picture.
  EXPECT_EQ(CountWrongPixels(ReadWindow(sw, sh), sw, sh, c.viewport, kFirstClear, kFirstClear, &first), 0)
      << first;
  kvo_clear(255, 128, 0, 255);
  GLfloat colour[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
  EXPECT_FLOAT_EQ(colour[0], 1.0f);
  EXPECT_FLOAT_EQ(colour[1], 0.5019608f);
  EXPECT_FLOAT_EQ(colour[2], 0.0f);
  EXPECT_FLOAT_EQ(colour[3], 1.0f);
  const int whole[4] = {0, 0, sw, sh};
  // glClear is limited by the scissor box, not by the viewport. In the 1000x360 window columns 180
  // to 819 turn orange and the bars keep the first clear; without the scissor the whole window
  // turns orange.
  const int *rect = c.scissor ? c.viewport : whole;
  EXPECT_EQ(CountWrongPixels(ReadWindow(sw, sh), sw, sh, rect, kOrange, kFirstClear, &first), 0) << first;
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// The name becomes part of the test's name, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Examples, ViewportTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ViewportCase> &i) { return i.param.name; });

// A window side near INT_MAX (which no layer makes) rounds up in float: the
// bars stay within the side and the arithmetic within int.
TEST(ViewportBound, AWindowOfIntMaxKeepsItsArithmeticInRange) {
  if (!kvo_test::FirstWindowInProcess()) return;
  kvo_test::ResetEnvironment({{"KVO_VIDEO", "headless"}, {"KVO_DISPLAYSIZE", "640x360"}});
  kvo_fixed_width = 640;
  kvo_fixed_height = 360;
  kvo_init();
  // Overwrites the size that kvo_init found, so kvo_setviewport computes from these values with no
  // such window existing. Height is the limit: the picture is about 5 * 640 / 360 = 8.9 pixels
  // wide and nearly all of the side is bars.
  kvo_screen_width = INT_MAX;
  kvo_screen_height = 5;
  kvo_setviewport();
  EXPECT_GE(kvo_viewport_left, 0);
  EXPECT_GE(kvo_viewport_width, 0);
  EXPECT_EQ(kvo_viewport_right, INT_MAX - kvo_viewport_left);
  // 2 * left fits in an int only while the bar is at most half the side.
  EXPECT_EQ(kvo_viewport_width, INT_MAX - 2 * kvo_viewport_left);
  EXPECT_EQ(kvo_viewport_height, 5);
}

// The run loop blackens the bars in every frame; the picture is the
// application's grey.
TEST(FrameTest, BarsAreBlackInEveryFrame) {
  if (!kvo_test::FirstWindowInProcess()) return;
  kvo_test::ResetEnvironment({{"KVO_VIDEO", "headless"}, {"KVO_DISPLAYSIZE", "1000x360"}});
  kvo_platform_set_mouse_device("/nonexistent/kvo-mouse");
  ResetAppStub();
  app_stub.init_opens_window = true;
  app_stub.grey = 128;
  kvo_application_init();
  const int picture[4] = {180, 0, 640, 360};
  std::string first;
  // Several frames are needed to catch state that one frame leaves behind for the next.
  for (int frame = 0; frame < 3; frame++) {
    kvo_runtime_frame();
    EXPECT_EQ(CountWrongPixels(ReadWindow(1000, 360), 1000, 360, picture, {128, 128, 128, 255},
                               {0, 0, 0, 255}, &first),
              0)
        << "frame " << frame << ": " << first;
  }
  GLfloat colour[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
  // Read after the last frame: painting the bars must leave neither black as the clear colour nor
  // the scissor test off.
  EXPECT_NEAR(colour[0], 128 / 255.0f, 1e-6);  // the application's clear colour is its own
  EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
}

// A malformed KVO_DISPLAYSIZE is reported and the default size is used.
class DisplaySizeFallbackTest : public ::testing::TestWithParam<const char *> {};

TEST_P(DisplaySizeFallbackTest, Uses1920x1080) {
  if (!kvo_test::FirstWindowInProcess()) return;
  kvo_test::ResetEnvironment({{"KVO_VIDEO", "headless"}, {"KVO_DISPLAYSIZE", GetParam()}});
  kvo_fixed_width = 640;
  kvo_fixed_height = 360;
  ::testing::internal::CaptureStderr();
  // The message is written during this call, so capture starts before it. The comparison is exact,
  // so other output on standard error would fail the test too.
  kvo_init();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, std::string(kvo_program_name()) + ": KVO_DISPLAYSIZE \"" + std::string(GetParam()) +
                     "\" is not WxH (e.g. 1920x1080); using 1920x1080\n");
  EXPECT_EQ(kvo_screen_width, 1920);
  EXPECT_EQ(kvo_screen_height, 1080);
}

// A capital X, a lone number and zero sides are all refused, not only text without digits.
INSTANTIATE_TEST_SUITE_P(Malformed, DisplaySizeFallbackTest,
                         ::testing::Values("1280X720", "800", "0x0", "axb", ""));

// The window layer gets the geometry, and the context is current with the
// window's first clear done, whatever the layer.
struct Placed {
  // -1 marks a value no callback has written, so a call that never came cannot pass for a real
  // position or size.
  int x = -1, y = -1, w = -1, h = -1, surface_w = -1, surface_h = -1;
} g_placed;
kvo_window_ops g_ops;

TEST(InitOglTest, PlacesTheRequestedWindowCentredAndMakesTheContextCurrent) {
  if (!kvo_test::FirstWindowInProcess()) return;
  kvo_test::ResetEnvironment();
  // Static, as g_ops and g_placed are global, because the table holds plain function pointers: the
  // lambdas can capture nothing.
  static const kvo_window_ops *real = kvo_layer_headless_create();
  // A copy, so the entries not replaced below still do the headless layer's work.
  g_ops = *real;
  g_ops.display_size = [](uint32_t *w, uint32_t *h) -> int32_t {
    *w = 1920;
    *h = 1080;
    return 0;
  };
  g_ops.place_window = [](int x, int y, int w, int h) { g_placed.x = x, g_placed.y = y, g_placed.w = w, g_placed.h = h; };
  g_ops.create_surface = [](EGLDisplay d, EGLConfig c, int w, int h) {
    g_placed.surface_w = w;
    g_placed.surface_h = h;
    // Passes the call on, since the context and the read-back need a real surface.
    return real->create_surface(d, c, w, h);
  };
  // Odd sizes show the rounding of the centring: (1920 - 1001) / 2 = 459.5 gives 459, and (1080 -
  // 361) / 2 = 359.5 gives 359.
  kvo_window_width = 1001;
  kvo_window_height = 361;
  init_ogl(&g_ops);
  EXPECT_EQ(g_placed.x, 459);
  EXPECT_EQ(g_placed.y, 359);
  EXPECT_EQ(g_placed.w, 1001);
  EXPECT_EQ(g_placed.h, 361);
  EXPECT_EQ(g_placed.surface_w, 1001);
  EXPECT_EQ(g_placed.surface_h, 361);
  EXPECT_EQ(kvo_screen_width, 1001);
  EXPECT_EQ(kvo_screen_height, 361);
  EXPECT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT);
  EGLint width = 0, alpha = 0, config_id = 0;
  eglQuerySurface(eglGetCurrentDisplay(), eglGetCurrentSurface(EGL_DRAW), EGL_WIDTH, &width);
  EXPECT_EQ(width, 1001);
  eglQuerySurface(eglGetCurrentDisplay(), eglGetCurrentSurface(EGL_DRAW), EGL_CONFIG_ID, &config_id);
  EGLConfig configs[64];
  EGLint n = 0;
  eglGetConfigs(eglGetCurrentDisplay(), configs, 64, &n);
  // The surface yields only its config's ID, so the config is searched for by that ID. Without a
  // match alpha stays 0 and the check for 8 fails.
  for (EGLint i = 0; i < n; i++) {
    EGLint id = 0;
    eglGetConfigAttrib(eglGetCurrentDisplay(), configs[i], EGL_CONFIG_ID, &id);
    if (id == config_id) eglGetConfigAttrib(eglGetCurrentDisplay(), configs[i], EGL_ALPHA_SIZE, &alpha);
  }
  EXPECT_EQ(alpha, 8);
  const GLubyte *version = glGetString(GL_VERSION);
  ASSERT_NE(version, nullptr);
  EXPECT_NE(std::string((const char *)version).find("OpenGL ES-CM 1."), std::string::npos) << version;
  std::string first;
  const int none[4] = {0, 0, 0, 0};
  EXPECT_EQ(CountWrongPixels(ReadWindow(1001, 361), 1001, 361, none, kFirstClear, kFirstClear, &first), 0)
      << first;
}

}  // namespace

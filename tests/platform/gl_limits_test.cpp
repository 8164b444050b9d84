// The window against what the GL can draw into: its largest viewport and,
// where it has them, its largest renderbuffer (a Pi's VideoCore IV takes
// 2048 a side, less than a 4K display).
#include <gtest/gtest.h>

#include "window_layer.h"

namespace {

struct FitCase {
  const char *name;
  int width, height, viewport[2], renderbuffer;
  bool fits;
  int most_width, most_height;
};

const FitCase kCases[] = {
    {"WithinTheViewport", 1920, 1080, {16384, 16384}, 0, true, 16384, 16384},
    {"ExactlyTheViewport", 2048, 2048, {2048, 2048}, 0, true, 2048, 2048},
    {"WiderThanTheViewport", 3840, 1080, {2048, 2048}, 0, false, 2048, 2048},
    {"TallerThanTheViewport", 1024, 2049, {2048, 2048}, 0, false, 2048, 2048},
    {"TheSmallerRenderbufferBounds", 3000, 1000, {8192, 8192}, 2048, false, 2048, 2048},
    {"ALargerRenderbufferDoesNot", 3000, 1000, {4096, 4096}, 8192, true, 4096, 4096},
    {"AnUnknownViewportIsNoBound", 5000, 5000, {0, 0}, 0, true, 5000, 5000},
};

class GlLimits : public ::testing::TestWithParam<FitCase> {};

TEST_P(GlLimits, Fit) {
  const FitCase &c = GetParam();
  int mw = -1, mh = -1;
  EXPECT_EQ(kvo_window_fits_gl(c.width, c.height, c.viewport, c.renderbuffer, &mw, &mh), c.fits);
  EXPECT_EQ(mw, c.most_width);
  EXPECT_EQ(mh, c.most_height);
}

INSTANTIATE_TEST_SUITE_P(Windows, GlLimits, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FitCase> &i) { return i.param.name; });

}  // namespace

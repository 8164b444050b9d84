// KVO_WINDOWSIZE beyond what a display has: one line, and the window is the
// display's; a capture then reads back frames of that size (not a 40 GB
// buffer), and no size overflows on the way.
#include <string>

#include <gtest/gtest.h>
#include <lodepng.h>

#include "run_folder.h"

namespace {

struct WindowCase {
  const char *name;
  const char *value;
};

const WindowCase kCases[] = {
    {"BothSidesHuge", "100000x100000"},
    {"WidthOfIntMax", "2147483647x5"},
    {"OnePixelTooTall", "320x16385"},
};

class Window : public ::testing::TestWithParam<WindowCase> {};

TEST_P(Window, TooLargeIsSaidAndTheDisplaysSizeUsed) {
  inputs::RunFolder run;
  const std::string cap = run / "cap";
  kvo_test::RunResult r =
      run.Run({{"KVO_WINDOWSIZE", GetParam().value}, {"KVO_CAPTURE", cap}, {"KVO_FRAMES", "2"}}, 120);
  EXPECT_EQ(r.status, 0) << kvo_test::Describe(r);
  const std::string line = std::string("kvodemo: KVO_WINDOWSIZE \"") + GetParam().value +
                           "\" is larger than 16384x16384; using the display's size\n";
  EXPECT_EQ(r.err.rfind(line, 0), 0u) << r.err;
  std::vector<unsigned char> rgba;
  unsigned w = 0, h = 0;
  ASSERT_EQ(lodepng::decode(rgba, w, h, cap + "/frame-000002.png"), 0u);
  EXPECT_EQ(w, 320u);
  EXPECT_EQ(h, 180u);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Window, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WindowCase> &i) { return i.param.name; });

}  // namespace

// The window's place and size on the display.
#include <string>

#include <gtest/gtest.h>

#include "kvolib.h"
#include "window_layer.h"

namespace {

// One row of the table: the display, the settings and the window expected from them. A requested
// size counts only when both sides are positive; otherwise the overscan decides.
struct GeometryCase {
  const char *name;
  uint32_t dw, dh;             // display
  int ww, wh;                  // requested window
  // Thousandths of the display taken off at each side, rounded down: 30 of 1080 is 32.4, so 32
  // above and below, leaving 1016. Negative values give no margin, and from 500 up the axis is
  // ignored with a warning, even on width 1365 where rounding would leave one pixel.
  int ox, oy;                  // overscan per axis
  // A requested window is centred with the half pixel dropped, (1920 - 1001) / 2 = 459, and starts
  // at 0 when it is larger than the display.
  int x, y, w, h;              // the window
  const char *message;         // part of a warning on standard error, or null
};

const GeometryCase kCases[] = {
    {"FullDisplay", 1920, 1080, 0, 0, 0, 0, 0, 0, 1920, 1080, nullptr},
    {"Overscan50And30Truncates32_4", 1920, 1080, 0, 0, 50, 30, 96, 32, 1728, 1016, nullptr},
    {"OverscanOnlyVertical", 1920, 1080, 0, 0, 0, 25, 0, 27, 1920, 1026, nullptr},
    {"NegativeOverscanGivesNoMargin", 1920, 1080, 0, 0, -1, 30, 0, 32, 1920, 1016, nullptr},
    {"RequestedSizeIgnoresOverscan", 1920, 1080, 1280, 720, 50, 30, 320, 180, 1280, 720, nullptr},
    {"RequestedOddRemainderDropped", 1920, 1080, 1001, 361, 0, 0, 459, 359, 1001, 361, nullptr},
    {"RequestedZeroWidthFallsBackToOverscan", 1920, 1080, 0, 600, 50, 30, 96, 32, 1728, 1016, nullptr},
    {"RequestedNegativeHeightFallsBack", 1920, 1080, 800, -1, 0, 0, 0, 0, 1920, 1080, nullptr},
    {"RequestedLargerThanDisplayIsNotWrapped", 1920, 1080, 2000, 1200, 0, 0, 0, 0, 2000, 1200, nullptr},
    {"RequestedWiderOnlyStaysCentredVertically", 1920, 1080, 2000, 720, 0, 0, 0, 180, 2000, 720, nullptr},
    {"Display1366Overscan33", 1366, 768, 0, 0, 33, 33, 45, 25, 1276, 718, nullptr},
    {"Display1366Requested1280x720", 1366, 768, 1280, 720, 0, 0, 43, 24, 1280, 720, nullptr},
    {"Display1366Overscan1", 1366, 768, 0, 0, 1, 1, 1, 0, 1364, 768, nullptr},
    {"Overscan499LeavesAWindow", 1920, 1080, 0, 0, 499, 499, 958, 538, 4, 4, nullptr},
    {"Overscan500HorizontalIgnored", 1920, 1080, 0, 0, 500, 30, 0, 32, 1920, 1016,
     "horizontal overscan 500 leaves no window; ignored"},
    {"Overscan500VerticalIgnored", 1920, 1080, 0, 0, 50, 500, 96, 0, 1728, 1080,
     "vertical overscan 500 leaves no window; ignored"},
    {"Overscan500OnAnOddDisplayIgnored", 1365, 767, 0, 0, 500, 500, 0, 0, 1365, 767,
     "horizontal overscan 500 leaves no window; ignored"},
    {"OverscanHugeIgnored", 1920, 1080, 0, 0, 2147483647, 1000000000, 0, 0, 1920, 1080,
     "vertical overscan 1000000000 leaves no window; ignored"},
};

class GeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryTest, Places) {
  const GeometryCase &c = GetParam();
  // The settings are globals that outlive a case, so each run sets all four.
  kvo_window_width = c.ww;
  kvo_window_height = c.wh;
  kvo_screen_overscanx = c.ox;
  kvo_screen_overscany = c.oy;
  // No row expects a negative number, so a result the call leaves unset shows up as -9.
  egl_x1 = egl_y1 = egl_width = egl_height = -9;
  ::testing::internal::CaptureStderr();
  kvo_window_geometry(c.dw, c.dh);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(egl_x1, c.x);
  EXPECT_EQ(egl_y1, c.y);
  EXPECT_EQ(egl_width, c.w);
  EXPECT_EQ(egl_height, c.h);
  // A warning is matched by part of its text, so other lines may accompany it; a row without one
  // demands silence.
  if (c.message)
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  else
    EXPECT_EQ(err, "");
}

// The row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Display, GeometryTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GeometryCase> &i) { return i.param.name; });

TEST(FatalTest, SaysOneBracketedLineOnStandardErrorAndReturns) {
  kvo_set_program_name("kvo-fatal");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  kvo_platform_fatal("lodepng", "file not found");
  // Reaching this second call shows that the first one returned instead of ending the process.
  kvo_platform_fatal("second", "call");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(err, "kvo-fatal: [lodepng] file not found\nkvo-fatal: [second] call\n");
}

}  // namespace

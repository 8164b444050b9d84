// The library's reading of the environment at kvo_init: every form of every
// variable and the overscan fallback.
#include <limits.h>

#include <string>

#include <gtest/gtest.h>

#include "kvolib.h"
#include "support/capture.h"
#include "support/environment.h"
#include "kvolib_internal.h"
#include "window_layer.h"

namespace {

using kvo_test::EnvList;

// What the globals hold after reading; the application's preset is
// 640 x 360, the window size starts at a marker to show "unchanged".
struct Globals {
  // Rows give these values as bare numbers in this order, so a reordered or added field means
  // changing the rows too.
  int overscan, overscanx, overscany, window_width, window_height, fixed_width, fixed_height;
};
// The marker also separates two outcomes: a malformed request such as 1280X720 leaves 111 x 222 in
// place, while one that is too large, such as 16385x5, writes 0 x 0.
const Globals kStart = {0, 0, 0, 111, 222, 640, 360};

struct EnvCase {
  // This becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char *name;
  EnvList env;
  Globals want;
};

// A number is read from leading spaces, a sign and digits; the rest is ignored and no digits give
// 0. So 12.5px7y splits at the first x into 12.5p and 7y and reads as 12 x 7. An overscan axis
// that is 0 after reading takes the common value if that is positive: with 40 in common, an X of 0
// becomes 40 but an X of -1 stays, and a common -5 leaves both axes at 0.
const EnvCase kEnvCases[] = {
    {"NothingSet", {}, kStart},
    // KVO_WINDOWSIZE
    {"Window1280x720", {{"KVO_WINDOWSIZE", "1280x720"}}, {0, 0, 0, 1280, 720, 640, 360}},
    {"WindowUpperCaseXIsIgnored", {{"KVO_WINDOWSIZE", "1280X720"}}, kStart},
    {"WindowWithoutXIsIgnored", {{"KVO_WINDOWSIZE", "800"}}, kStart},
    {"WindowEmptyIsIgnored", {{"KVO_WINDOWSIZE", ""}}, kStart},
    {"WindowOnlyHeight", {{"KVO_WINDOWSIZE", "x600"}}, {0, 0, 0, 0, 600, 640, 360}},
    {"WindowOnlyWidth", {{"KVO_WINDOWSIZE", "1280x"}}, {0, 0, 0, 1280, 0, 640, 360}},
    {"WindowSpacesAndSigns", {{"KVO_WINDOWSIZE", " +1280x -720"}}, {0, 0, 0, 1280, -720, 640, 360}},
    {"WindowLeadingDigitsOnly", {{"KVO_WINDOWSIZE", "12.5px7y"}}, {0, 0, 0, 12, 7, 640, 360}},
    {"WindowLettersReadAsZero", {{"KVO_WINDOWSIZE", "abcx720"}}, {0, 0, 0, 0, 720, 640, 360}},
    {"WindowHeightAfterTheFirstX", {{"KVO_WINDOWSIZE", "1280x720x5"}}, {0, 0, 0, 1280, 720, 640, 360}},
    // Sides beyond the largest a display has (16384) drop the request: the
    // window is the display's.
    {"WindowLargestSidesKept", {{"KVO_WINDOWSIZE", "16384x16384"}}, {0, 0, 0, 16384, 16384, 640, 360}},
    {"WindowOnePixelTooWideIsDropped", {{"KVO_WINDOWSIZE", "16385x5"}}, {0, 0, 0, 0, 0, 640, 360}},
    {"WindowOnePixelTooTallIsDropped", {{"KVO_WINDOWSIZE", "5x16385"}}, {0, 0, 0, 0, 0, 640, 360}},
    {"WindowOfIntMaxIsDropped", {{"KVO_WINDOWSIZE", "2147483647x5"}}, {0, 0, 0, 0, 0, 640, 360}},
    {"WindowHugeIsDropped", {{"KVO_WINDOWSIZE", "99999999999x-99999999999"}}, {0, 0, 0, 0, 0, 640, 360}},
    // KVO_RESOLUTION
    {"Resolution320x180", {{"KVO_RESOLUTION", "320x180"}}, {0, 0, 0, 111, 222, 320, 180}},
    {"Resolution0x0TurnsTheVirtualScreenOff", {{"KVO_RESOLUTION", "0x0"}}, {0, 0, 0, 111, 222, 0, 0}},
    {"ResolutionUpperCaseXIsIgnored", {{"KVO_RESOLUTION", "320X180"}}, kStart},
    {"ResolutionWithoutXIsIgnored", {{"KVO_RESOLUTION", "320"}}, kStart},
    // Overscan and its fallback
    {"OverscanCopiedToBothAxes", {{"KVO_OVERSCAN", "40"}}, {40, 40, 40, 111, 222, 640, 360}},
    {"OverscanAxisZeroCountsAsUnset",
     {{"KVO_OVERSCAN", "40"}, {"KVO_OVERSCANX", "0"}},
     {40, 40, 40, 111, 222, 640, 360}},
    {"OverscanAxisEmptyReadsAsZero",
     {{"KVO_OVERSCAN", "40"}, {"KVO_OVERSCANX", ""}},
     {40, 40, 40, 111, 222, 640, 360}},
    {"OverscanAxisNegativeStays",
     {{"KVO_OVERSCAN", "40"}, {"KVO_OVERSCANX", "-1"}},
     {40, -1, 40, 111, 222, 640, 360}},
    {"OverscanNegativeIsNeverCopied", {{"KVO_OVERSCAN", "-5"}}, {-5, 0, 0, 111, 222, 640, 360}},
    {"OverscanAxesOwnValues",
     {{"KVO_OVERSCAN", "40"}, {"KVO_OVERSCANX", "50"}, {"KVO_OVERSCANY", "30"}},
     {40, 50, 30, 111, 222, 640, 360}},
    {"OverscanAxisAlone", {{"KVO_OVERSCANY", "25"}}, {0, 0, 25, 111, 222, 640, 360}},
    {"OverscanLeadingDigits", {{"KVO_OVERSCAN", "  12abc"}}, {12, 12, 12, 111, 222, 640, 360}},
    {"OverscanAxisLeadingNegativeDigits", {{"KVO_OVERSCANX", "-7abc"}}, {0, -7, 0, 111, 222, 640, 360}},
    {"OverscanHugeSaturates",
     {{"KVO_OVERSCAN", "99999999999"}},
     {INT_MAX, INT_MAX, INT_MAX, 111, 222, 640, 360}},
};

class EnvironmentTest : public ::testing::TestWithParam<EnvCase> {
 protected:
  // The globals are shared by the whole process, and reading leaves the window and fixed sizes
  // alone when their variable is missing or malformed. Without these presets a row would see the
  // values of the row before it.
  void SetUp() override {
    kvo_test::ResetEnvironment(GetParam().env);
    kvo_screen_overscan = kStart.overscan;
    kvo_screen_overscanx = kStart.overscanx;
    kvo_screen_overscany = kStart.overscany;
    kvo_window_width = kStart.window_width;
    kvo_window_height = kStart.window_height;
    kvo_fixed_width = kStart.fixed_width;
    kvo_fixed_height = kStart.fixed_height;
  }
  // The variables belong to the process too, so a row's settings are taken back before other tests
  // run.
  void TearDown() override { kvo_test::ResetEnvironment(); }
};

TEST_P(EnvironmentTest, Reads) {
  // Called directly rather than through kvo_init, so the row needs no window or display.
  kvo_read_environment();
  const Globals &w = GetParam().want;
  EXPECT_EQ(kvo_screen_overscan, w.overscan);
  EXPECT_EQ(kvo_screen_overscanx, w.overscanx);
  EXPECT_EQ(kvo_screen_overscany, w.overscany);
  EXPECT_EQ(kvo_window_width, w.window_width);
  EXPECT_EQ(kvo_window_height, w.window_height);
  EXPECT_EQ(kvo_fixed_width, w.fixed_width);
  EXPECT_EQ(kvo_fixed_height, w.fixed_height);
}

INSTANTIATE_TEST_SUITE_P(Variables, EnvironmentTest, ::testing::ValuesIn(kEnvCases),
                         [](const ::testing::TestParamInfo<EnvCase> &i) { return i.param.name; });

TEST(WindowSizeBound, ATooLargeRequestIsSaidInOneLine) {
  kvo_test::ResetEnvironment({{"KVO_WINDOWSIZE", "100000x100000"}});
  // The capture has to exist before the read, because the message is written during that call.
  kvo_test::StderrCapture err;
  kvo_read_environment();
  // Comparing the whole text shows that the request is quoted as given, that the limit is named,
  // and that one line is all that is written even though both sides are too large.
  EXPECT_EQ(err.Take(), std::string(kvo_program_name()) +
                            ": KVO_WINDOWSIZE \"100000x100000\" is larger than 16384x16384; using the "
                            "display's size\n");
  kvo_test::ResetEnvironment();
}

}  // namespace

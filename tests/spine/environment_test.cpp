// Reading the environment: every form of every variable, the overscan
// fallback, the display size of the headless layer and the layer choice.
#include <limits.h>
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "kvolib.h"
#include "support.h"
#include "kvolib_internal.h"
#include "window_layer.h"

namespace {

using kvo_test::EnvList;

// What the globals hold after reading; the application's preset is
// 640 x 360, the window size starts at a marker to show "unchanged".
struct Globals {
  // The tables fill these by position, so the order here is the order in every row: {40, -1, 40,
  // 111, 222, 640, 360} is an overscan of 40, overscanx -1, overscany 40, then the window and the
  // fixed size.
  int overscan, overscanx, overscany, window_width, window_height, fixed_width, fixed_height;
};
// The sizes start away from zero so that a value ignored differs from one read as zero: "800"
// leaves 111 and 222, while "x600" gives 0 and 600.
const Globals kStart = {0, 0, 0, 111, 222, 640, 360};

// want holds all seven globals, not just the one a row is about, so a variable that disturbs
// another's global fails too.
struct EnvCase {
  const char *name;
  EnvList env;
  Globals want;
};

// A size is split at its first lower-case x, and without one it is ignored whole. Each side then
// counts as its leading whole number, zero if it has none, held to the int limits: "12.5px7y"
// gives 12 and 7. For the overscan, an axis left at zero takes the general value if that is
// positive, so 40 with an axis of -1 stays -1, and -5 is not copied.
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
    {"WindowHugeSaturates",
     {{"KVO_WINDOWSIZE", "99999999999x-99999999999"}},
     {0, 0, 0, INT_MAX, INT_MIN, 640, 360}},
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
  void SetUp() override {
    // The globals outlive a test, so each is put back before the read. Otherwise a row that
    // expects "unchanged" would see what the row before it left.
    kvo_test::ResetEnvironment(GetParam().env);
    kvo_screen_overscan = kStart.overscan;
    kvo_screen_overscanx = kStart.overscanx;
    kvo_screen_overscany = kStart.overscany;
    kvo_window_width = kStart.window_width;
    kvo_window_height = kStart.window_height;
    kvo_fixed_width = kStart.fixed_width;
    kvo_fixed_height = kStart.fixed_height;
  }
  void TearDown() override { kvo_test::ResetEnvironment(); }
};

TEST_P(EnvironmentTest, Reads) {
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

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Variables, EnvironmentTest, ::testing::ValuesIn(kEnvCases),
                         [](const ::testing::TestParamInfo<EnvCase> &i) { return i.param.name; });

// KVO_DISPLAYSIZE: "WxH", both sides positive, nothing else.
struct SizeCase {
  // w and h count only where ok is true; the zeros in the refused rows are not compared with
  // anything.
  const char *text;
  bool ok;
  uint32_t w, h;
};

// Stricter than KVO_WINDOWSIZE: "1280x720junk" is refused here, where the window size would take
// the leading digits. The rows at 1, 0, 16384 and 16385 pin both ends of the accepted range.
const SizeCase kSizeCases[] = {
    {"1920x1080", true, 1920, 1080}, {"1x1", true, 1, 1},         {"16384x16384", true, 16384, 16384},
    {"1280X720", false, 0, 0},       {"1280", false, 0, 0},       {"x720", false, 0, 0},
    {"1280x", false, 0, 0},          {"0x720", false, 0, 0},      {"1280x0", false, 0, 0},
    {"-5x5", false, 0, 0},           {"1280x720junk", false, 0, 0}, {"16385x10", false, 0, 0},
    {"", false, 0, 0},               {"axb", false, 0, 0},
};

class DisplaySizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DisplaySizeTest, Parses) {
  // 7 is no side of any row, so a parser that writes to its outputs before refusing the text is
  // caught.
  uint32_t w = 7, h = 7;
  const SizeCase &c = GetParam();
  EXPECT_EQ(kvo_parse_display_size(c.text, &w, &h), c.ok);
  EXPECT_EQ(w, c.ok ? c.w : 7u);  // untouched when refused
  EXPECT_EQ(h, c.ok ? c.h : 7u);
}

INSTANTIATE_TEST_SUITE_P(KvoDisplaySize, DisplaySizeTest, ::testing::ValuesIn(kSizeCases),
                         [](const ::testing::TestParamInfo<SizeCase> &i) {
                           // The texts cannot serve as test names, one being empty and another
                           // holding a minus sign, so rows go by their index: Case10 is
                           // "1280x720junk". A row added anywhere but at the end renumbers those
                           // after it.
                           return "Case" + std::to_string(i.index);
                         });

// KVO_VIDEO and DISPLAY choose the window layer.
struct LayerCase {
  const char *name;
  EnvList env;
  // Null here marks a row that expects a refusal; status and message are looked at only then.
  const char *layer;    // chosen layer, or null
  int status;           // exit status on refusal
  const char *message;  // part of the one line printed on refusal
};

// A name in KVO_VIDEO wins over DISPLAY, and an unknown one is refused even with a display set,
// not replaced by x11. The refusals differ in status: 2 for a name that is not valid, 1 when
// nothing was asked for and no display is found.
const LayerCase kLayerCases[] = {
    {"AskedForX11", {{"KVO_VIDEO", "x11"}}, "x11", 0, nullptr},
    {"AskedForHeadless", {{"KVO_VIDEO", "headless"}, {"DISPLAY", ":0"}}, "headless", 0, nullptr},
    {"DisplaySetMeansX11", {{"DISPLAY", ":42"}}, "x11", 0, nullptr},
    {"EmptyVideoCountsAsUnset", {{"KVO_VIDEO", ""}, {"DISPLAY", ":42"}}, "x11", 0, nullptr},
    {"UnknownNamesTheValidOnes",
     {{"KVO_VIDEO", "wayland"}, {"DISPLAY", ":42"}},
     nullptr,
     2,
     "unknown KVO_VIDEO \"wayland\" (valid: x11, headless"},
    {"NamesAreCaseSensitive", {{"KVO_VIDEO", "Headless"}}, nullptr, 2, "valid: x11, headless"},
    {"NoDisplayAtAll", {}, nullptr, 1, "KVO_VIDEO=headless renders offscreen"},
};

class LayerChoiceTest : public ::testing::TestWithParam<LayerCase> {
 protected:
  void SetUp() override { kvo_test::ResetEnvironment(GetParam().env); }
  void TearDown() override { kvo_test::ResetEnvironment(); }
};

TEST_P(LayerChoiceTest, Chooses) {
  const LayerCase &c = GetParam();
  // The row without any display expects a refusal, which holds only where no layer reports itself
  // usable. On other machines it is skipped, not failed. The list ends at an entry with a null
  // name, and a layer without a usable function does not cause a skip.
  if (!c.layer && c.status == 1) {
    for (const kvo_window_layer *l = kvo_window_layers; l->name; l++)
      if (l->usable && l->usable()) GTEST_SKIP() << "the " << l->name << " layer is usable here";
  }
  // Neither refusal status is 0, so a refusal that forgets to set it fails the comparison below.
  int status = 0;
  ::testing::internal::CaptureStderr();
  const kvo_window_layer *got = kvo_choose_window_layer(&status);
  const std::string err = ::testing::internal::GetCapturedStderr();
  if (c.layer) {
    // ASSERT rather than EXPECT: the next line reads got->name, which a null result would not
    // survive.
    ASSERT_NE(got, nullptr) << err;
    EXPECT_STREQ(got->name, c.layer);
    // A choice that succeeds must print nothing.
    EXPECT_EQ(err, "");
  } else {
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(status, c.status);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // The message is matched only in part, so the count is what shows that nothing else was
    // printed with it.
    EXPECT_EQ(kvo_test::Lines(err).size(), 1u) << err;
  }
}

INSTANTIATE_TEST_SUITE_P(KvoVideo, LayerChoiceTest, ::testing::ValuesIn(kLayerCases),
                         [](const ::testing::TestParamInfo<LayerCase> &i) { return i.param.name; });

}  // namespace

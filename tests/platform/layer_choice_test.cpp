// What the platform makes of the environment: the window layer that
// KVO_VIDEO, DISPLAY and WAYLAND_DISPLAY choose, KVO_VIDEO=which, and the
// headless layer's KVO_DISPLAYSIZE.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/environment.h"
#include "support/files.h"
#include "support/process.h"
#include "window_layer.h"

#include "kvolib_internal.h"
#include "kvolib_message.h"

namespace {

using kvo_test::EnvList;

// KVO_DISPLAYSIZE: "WxH", both sides positive, nothing else.
struct SizeCase {
  const char *text;
  bool ok;
  uint32_t w, h;
};

const SizeCase kSizeCases[] = {
    {"1920x1080", true, 1920, 1080}, {"1x1", true, 1, 1},         {"16384x16384", true, 16384, 16384},
    {"1280X720", false, 0, 0},       {"1280", false, 0, 0},       {"x720", false, 0, 0},
    {"1280x", false, 0, 0},          {"0x720", false, 0, 0},      {"1280x0", false, 0, 0},
    {"-5x5", false, 0, 0},           {"1280x720junk", false, 0, 0}, {"16385x10", false, 0, 0},
    {"", false, 0, 0},               {"axb", false, 0, 0},
};

class DisplaySizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DisplaySizeTest, Parses) {
  uint32_t w = 7, h = 7;
  const SizeCase &c = GetParam();
  EXPECT_EQ(kvo_parse_display_size(c.text, &w, &h), c.ok);
  EXPECT_EQ(w, c.ok ? c.w : 7u);  // untouched when refused
  EXPECT_EQ(h, c.ok ? c.h : 7u);
}

INSTANTIATE_TEST_SUITE_P(KvoDisplaySize, DisplaySizeTest, ::testing::ValuesIn(kSizeCases),
                         [](const ::testing::TestParamInfo<SizeCase> &i) {
                           return "Case" + std::to_string(i.index);
                         });

// KVO_VIDEO and DISPLAY choose the window layer.
struct LayerCase {
  const char *name;
  EnvList env;
  const char *layer;    // chosen layer, or null
  int status;           // exit status on refusal
  const char *message;  // part of the one line printed on refusal
};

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
    {"WaylandAloneIsNoDisplay", {{"WAYLAND_DISPLAY", "wayland-0"}}, nullptr, 1, "no display found"},
};

// The layer a probe would choose on this machine, or null. Where there is
// one, what happens without any display cannot be seen here.
const char *UsableLayerHere() {
  for (const kvo_window_layer *l = kvo_window_layers; l->name; l++)
    if (l->usable && l->usable()) return l->name;
  return nullptr;
}

class LayerChoiceTest : public ::testing::TestWithParam<LayerCase> {
 protected:
  void SetUp() override { kvo_test::ResetEnvironment(GetParam().env); }
  void TearDown() override { kvo_test::ResetEnvironment(); }
};

TEST_P(LayerChoiceTest, Chooses) {
  const LayerCase &c = GetParam();
  if (!c.layer && c.status == 1 && UsableLayerHere())
    GTEST_SKIP() << "the " << UsableLayerHere() << " layer is usable here";
  int status = 0;
  ::testing::internal::CaptureStderr();
  const kvo_window_layer *got = kvo_choose_window_layer(&status);
  const std::string err = ::testing::internal::GetCapturedStderr();
  if (c.layer) {
    ASSERT_NE(got, nullptr) << err;
    EXPECT_STREQ(got->name, c.layer);
    EXPECT_EQ(err, "");
  } else {
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(status, c.status);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(kvo_test::Lines(err).size(), 1u) << err;
  }
}

INSTANTIATE_TEST_SUITE_P(KvoVideo, LayerChoiceTest, ::testing::ValuesIn(kLayerCases),
                         [](const ::testing::TestParamInfo<LayerCase> &i) { return i.param.name; });

// KVO_VIDEO=which, with every setting of the table that leaves KVO_VIDEO
// unset: the name of the layer those settings choose ("none" where they
// choose none) on standard output, no layer taken, status 0.
std::vector<LayerCase> AutomaticCases() {
  std::vector<LayerCase> cases;
  for (const LayerCase &c : kLayerCases) {
    bool asked = false;
    for (const auto &kv : c.env) asked = asked || (kv.first == "KVO_VIDEO" && !kv.second.empty());
    if (!asked) cases.push_back(c);
  }
  return cases;
}

class WhichTest : public LayerChoiceTest {};

TEST_P(WhichTest, NamesTheAutomaticChoice) {
  const LayerCase &c = GetParam();
  if (!c.layer && UsableLayerHere())
    GTEST_SKIP() << "the " << UsableLayerHere() << " layer is usable here";
  setenv("KVO_VIDEO", "which", 1);
  int status = 7;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const kvo_window_layer *got = kvo_choose_window_layer(&status);
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, std::string(c.layer ? c.layer : "none") + "\n");
  EXPECT_EQ(err, "");
}

INSTANTIATE_TEST_SUITE_P(KvoVideo, WhichTest, ::testing::ValuesIn(AutomaticCases()),
                         [](const ::testing::TestParamInfo<LayerCase> &i) { return i.param.name; });

// An answer that cannot be written is a failure, not a silent "0".
TEST(WhichTest, AnUnwritableAnswerIsStatus1) {
  kvo_test::RunResult r = kvo_test::RunForked([] {
    kvo_test::ResetEnvironment({{"KVO_VIDEO", "which"}, {"DISPLAY", ":42"}});
    if (!freopen("/dev/full", "w", stdout)) return 99;
    int status = 7;
    if (kvo_choose_window_layer(&status) != nullptr) return 98;
    return status;
  });
  EXPECT_EQ(r.status, 1) << kvo_test::Describe(r);
  EXPECT_EQ(r.err, std::string(kvo_program_name()) + ": cannot write the window layer's name to standard output\n");
}

}  // namespace

// Frames on a layer without vertical sync wait for the KVO_HZ clock; 0 and
// a capture on virtual time do not wait.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "show/support.h"
#include "support/time_bound.h"

namespace {

using kvo_test::Describe;

// 31 frames at 30 Hz cannot take less than 30 periods, a second.
TEST(PaceTest, HeadlessFramesWaitForTheClock) {
  kvo_test::RunResult r = show::RunDemo(
      {{"KVO_VIDEO", "headless"}, {"KVO_DISPLAYSIZE", "320x180"}, {"KVO_HZ", "30"},
       {"KVO_FRAMES", "31"}},
      60);
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_GE(r.seconds, 1.0);
}

// At 1 Hz, 100 paced frames would take 99 s; these take no such time, even
// on a loaded or emulated machine (the bound only tells the two apart).
struct UnpacedCase {
  const char *name;
  bool capture;
};

class UnpacedTest : public ::testing::TestWithParam<UnpacedCase> {};

TEST_P(UnpacedTest, FramesDoNotWait) {
  kvo_test::TempDir out("kvo-unpaced");
  show::Env env = {{"KVO_VIDEO", "headless"}, {"KVO_DISPLAYSIZE", "320x180"},
                   {"KVO_FRAMES", "100"}, {"KVO_HZ", GetParam().capture ? "1" : "0"}};
  if (GetParam().capture) {
    env = show::CaptureEnv(out.path(), 100, false);
    env.push_back({"KVO_HZ", "1"});
  }
  kvo_test::RunResult r = show::RunDemo(env, 200);
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_LT(r.seconds, std::min(kvo_test::HangSeconds(20), 90.0));
}

INSTANTIATE_TEST_SUITE_P(Runs, UnpacedTest,
                         ::testing::Values(UnpacedCase{"KvoHz0", false},
                                           UnpacedCase{"CaptureOnVirtualTime", true}),
                         [](const ::testing::TestParamInfo<UnpacedCase> &i) { return i.param.name; });

}  // namespace

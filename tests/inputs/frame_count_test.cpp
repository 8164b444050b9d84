// A KVO_FRAMES too large for any count is a malformed setting like any
// other: one line and status 2 before anything starts, in a capture too
// (no folder made), not a show without a limit.
#include <gtest/gtest.h>

#include "run_folder.h"

namespace {

TEST(FrameCount, AnOverflowingCountIsRefusedWithStatusTwo) {
  inputs::RunFolder run;
  for (const bool capture : {false, true}) {
    kvo_test::EnvList env = {{"KVO_FRAMES", "99999999999999999999"}, {"KVO_AUDIO", "none"}};
    if (capture) env.push_back({"KVO_CAPTURE", run / "cap"});
    const kvo_test::RunResult r = run.Run(env, 30);
    EXPECT_EQ(r.status, 2) << (capture ? "capture: " : "") << kvo_test::Describe(r);
    EXPECT_EQ(r.err, "kvodemo: KVO_FRAMES \"99999999999999999999\" is not a positive number of frames\n");
    EXPECT_FALSE(kvo_test::Exists(run / "cap"));
  }
}

}  // namespace

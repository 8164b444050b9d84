// Whole programs started with KVO_VIDEO=kms on a machine without a DRM
// device: one line on standard error, exit status 1.
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/time_bound.h"

namespace {

void expect_no_display(const char *path) {
  // Should the layer wrongly start, one frame ends the program soon.
  kvo_test::RunResult r =
      kvo_test::Run({path}, {{"KVO_VIDEO", "kms"}, {"KVO_FRAMES", "1"}}, 60000, KVO_RUN_DIR);
  EXPECT_EQ(r.status, 1) << kvo_test::Describe(r);
  const std::string program = strrchr(path, '/') ? strrchr(path, '/') + 1 : path;
  EXPECT_EQ(r.err, program + ": no display connected (no DRM device in /dev/dri)\n") << kvo_test::Describe(r);
  EXPECT_EQ(r.out, "");
}

TEST(KmsRun, NoDrmDeviceIsOneLineAndStatus1) {
  if (access("/dev/dri", F_OK) == 0) GTEST_SKIP() << "this machine has /dev/dri";
  expect_no_display(KMS_BLANK_APP);
}

TEST(KmsRun, DemoWithoutDrmDeviceIsOneLineAndStatus1) {
  if (access("/dev/dri", F_OK) == 0) GTEST_SKIP() << "this machine has /dev/dri";
  if (access(KVODEMO, X_OK) != 0) GTEST_SKIP() << KVODEMO << " is not built";
  expect_no_display(KVODEMO);
}

// A malformed KVO_MODE is told before any device is looked at, with status 2
// as for the other malformed variables; a well-formed one changes nothing here.
TEST(KmsRun, MalformedModeIsOneLineAndStatus2) {
  if (access(KVODEMO, X_OK) != 0) GTEST_SKIP() << KVODEMO << " is not built";
  auto run = [](const char *mode) {
    return kvo_test::Run({KVODEMO}, {{"KVO_VIDEO", "kms"}, {"KVO_FRAMES", "1"}, {"KVO_MODE", mode}},
                         60000, KVO_RUN_DIR);
  };
  kvo_test::RunResult r = run("4k");
  EXPECT_EQ(r.status, 2) << kvo_test::Describe(r);
  EXPECT_EQ(r.err, "kvodemo: KVO_MODE \"4k\" is not WxH, WxH@Hz or preferred\n");
  if (access("/dev/dri", F_OK) == 0) return;
  for (const char *ok : {"1280x720@60", "preferred"}) {
    SCOPED_TRACE(ok);
    r = run(ok);
    EXPECT_EQ(r.status, 1) << kvo_test::Describe(r);
    EXPECT_EQ(r.err, "kvodemo: no display connected (no DRM device in /dev/dri)\n");
  }
}

// The boot unit's KVO_WAIT_FOR_SCREEN=1: no display yet is said once and
// waited for, not an end (the unit's restarts are bounded); another value
// of it is malformed.
TEST(KmsRun, WaitingForAScreenIsSaidOnceAndGoesOn) {
  if (access("/dev/dri", F_OK) == 0) GTEST_SKIP() << "this machine has /dev/dri";
  kvo_test::RunResult r = kvo_test::Run(
      {KMS_BLANK_APP}, {{"KVO_VIDEO", "kms"}, {"KVO_FRAMES", "1"}, {"KVO_WAIT_FOR_SCREEN", "1"}},
      1500, KVO_RUN_DIR);  // Run stretches its bound under emulation and sanitizers itself
  EXPECT_TRUE(r.timed_out) << kvo_test::Describe(r);
  EXPECT_EQ(r.err,
            "kms_blank_app: no display connected (no DRM device in /dev/dri); waiting for one"
            " (KVO_WAIT_FOR_SCREEN=1)\n");
  for (const char *bad : {"yes", "2"}) {
    r = kvo_test::Run({KMS_BLANK_APP}, {{"KVO_VIDEO", "kms"}, {"KVO_WAIT_FOR_SCREEN", bad}}, 60000,
                      KVO_RUN_DIR);
    EXPECT_EQ(r.status, 2) << kvo_test::Describe(r);
    EXPECT_EQ(r.err, std::string("kms_blank_app: KVO_WAIT_FOR_SCREEN \"") + bad + "\" is not 0 or 1\n");
  }
}

}  // namespace

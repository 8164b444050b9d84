// A song whose trial takes long (one that never ends runs the trial to its
// 20 s bound): the show's first frames do not wait for the verdict. A run of
// a few frames ends before it, so it never gets to say the song is refused.
#include <gtest/gtest.h>

#include "run_folder.h"

namespace {

TEST(SongTrial, TheFirstFramesDoNotWaitForTheVerdict) {
  inputs::RunFolder run;
  std::string endless;
  ASSERT_TRUE(kvo_test::ReadFile(std::string(MODULE_FIXTURES_DIR) + "/endless.xm", &endless));
  run.Remove("aac.xm");
  ASSERT_TRUE(kvo_test::WriteFile(run / "aac.xm", endless));
  const kvo_test::RunResult r = run.Run({{"KVO_FRAMES", "10"}, {"KVO_AUDIO", "none"}}, 120);
  EXPECT_EQ(r.status, 0) << kvo_test::Describe(r);
  EXPECT_EQ(r.err.find("aac.xm:"), std::string::npos) << "the frames waited for the trial:\n" << r.err;
}

}  // namespace

// Capture folders whose names ffmpeg could take for something else (an
// option, a protocol) or that need quoting in a shell: the film is made in
// the folder of that very name. Relative names, from the run folder.
#include <string>

#include <gtest/gtest.h>

#include "run_folder.h"

namespace {

struct NameCase {
  const char *name;
  const char *folder;
};

const NameCase kCases[] = {
    {"LeadingDashLikeAnOption", "-y"},
    {"LeadingDashWord", "-foo"},
    {"Blanks", "a b  c"},
    {"Newline", "new\nline"},
    {"Quotes", "it's \"quoted\""},
    {"ColonLikeAProtocol", "pipe:1"},
};

class CaptureName : public ::testing::TestWithParam<NameCase> {};

TEST_P(CaptureName, ReachesFfmpegAsAFile) {
  if (kvo_test::FindOnPath("ffmpeg").empty()) GTEST_SKIP() << "ffmpeg is not on PATH";
  inputs::RunFolder run;
  const std::string folder = GetParam().folder;
  kvo_test::RunResult r =
      run.Run({{"KVO_CAPTURE", folder}, {"KVO_FPS", "10"}, {"KVO_FRAMES", "5"}}, 120, true);
  EXPECT_EQ(r.status, 0) << kvo_test::Describe(r);
  EXPECT_NE(r.err.find("written: " + folder + "/demo.mp4, "), std::string::npos) << r.err;
  std::string film;
  ASSERT_TRUE(kvo_test::ReadFile(run / (folder + "/demo.mp4"), &film));
  EXPECT_GT(film.size(), 1000u);
  EXPECT_EQ(film.substr(4, 4), "ftyp");
  EXPECT_EQ(kvo_test::ListDir(run / folder), (std::vector<std::string>{"demo.mp4", "music.wav", "timeline.tsv"}));
}

INSTANTIATE_TEST_SUITE_P(Capture, CaptureName, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NameCase> &i) { return i.param.name; });

}  // namespace

// KVO_TRACE_FILE never replaces an input of the show: a path that is the
// atlas, the song or a scene file (by device and inode: a hard link, a
// symbolic link or another spelling of one is the same file) is one line
// and status 2, and the file is as it was, not emptied first. Any other
// file is written whole, an old trace replaced.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_folder.h"

namespace {

struct TraceCase {
  const char *name;
  const char *trace;  // KVO_TRACE_FILE, in the run folder
  const char *is;     // the input it names, as the line says it
  void (*make)(const inputs::RunFolder &run);  // a link to make first, or null
};

const TraceCase kInputs[] = {
    {"Atlas", "out.png", "out.png", nullptr},
    {"Song", "aac.xm", "aac.xm", nullptr},
    {"SceneFile", "data/heart.dat", "data/heart.dat", nullptr},
    {"AtlasSpeltAnotherWay", "./data/../out.png", "out.png", nullptr},
    {"HardLinkToTheSong", "song-link.xm", "aac.xm",
     [](const inputs::RunFolder &run) {
       ASSERT_EQ(link((run / "aac.xm").c_str(), (run / "song-link.xm").c_str()), 0);
     }},
    {"SymbolicLinkToASceneFile", "trace.tsv", "data/jojo2.dat",
     [](const inputs::RunFolder &run) {
       ASSERT_EQ(symlink("data/jojo2.dat", (run / "trace.tsv").c_str()), 0);
     }},
};

// The run folder with the atlas and the song as files of its own (the
// folder links them to the build's), so that a fault here harms no other test.
void OwnCopies(inputs::RunFolder &run) {
  for (const char *name : {"out.png", "aac.xm"}) {
    std::string bytes;
    ASSERT_TRUE(kvo_test::ReadFile(run / name, &bytes)) << name;
    run.Remove(name);
    ASSERT_TRUE(kvo_test::WriteFile(run / name, bytes)) << name;
  }
}

class TraceOverInput : public ::testing::TestWithParam<TraceCase> {};

TEST_P(TraceOverInput, IsRefusedWithStatusTwoAndLeftAsItWas) {
  inputs::RunFolder run;
  OwnCopies(run);
  if (GetParam().make) GetParam().make(run);
  const std::string input = run / GetParam().is;
  std::string before;
  ASSERT_TRUE(kvo_test::ReadFile(input, &before));
  const kvo_test::RunResult r = run.Run(
      {{"KVO_TRACE_FILE", GetParam().trace}, {"KVO_AUDIO", "none"}, {"KVO_FRAMES", "3"}}, 60);
  EXPECT_EQ(r.status, 2) << kvo_test::Describe(r);
  EXPECT_EQ(r.err, std::string("kvodemo: KVO_TRACE_FILE \"") + GetParam().trace +
                       "\" is the show's own " + GetParam().is +
                       "; a trace never replaces an input of the show\n");
  std::string after;
  ASSERT_TRUE(kvo_test::ReadFile(input, &after));
  EXPECT_TRUE(after == before) << input << ": " << before.size() << " bytes became " << after.size();
}

INSTANTIATE_TEST_SUITE_P(Inputs, TraceOverInput, ::testing::ValuesIn(kInputs),
                         [](const ::testing::TestParamInfo<TraceCase> &i) { return i.param.name; });

TEST(TraceFile, AnyOtherFileIsWrittenAndAnOldTraceReplaced) {
  inputs::RunFolder run;
  OwnCopies(run);
  ASSERT_TRUE(kvo_test::WriteFile(run / "trace.tsv", std::string(100000, 'x')));
  const kvo_test::RunResult r =
      run.Run({{"KVO_TRACE_FILE", "trace.tsv"}, {"KVO_AUDIO", "none"}, {"KVO_FRAMES", "3"}}, 60);
  EXPECT_EQ(r.status, 0) << kvo_test::Describe(r);
  std::string trace;
  ASSERT_TRUE(kvo_test::ReadFile(run / "trace.tsv", &trace));
  const std::vector<std::string> lines = kvo_test::Lines(trace);
  ASSERT_EQ(lines.size(), 4u) << trace.substr(0, 200);
  EXPECT_EQ(lines[0], "us\ttrack\trow\tmixed_track\tmixed_row\tscene\tsprites");
}

}  // namespace

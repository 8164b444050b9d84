// A scene file that cannot be read (missing, a FIFO, a folder) or that
// holds no sprite it can read (empty, damaged): one line,
// and the show goes on with that scene showing none of its sprites. The
// open of a FIFO never waits for a writer.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_folder.h"
#include "support/song_timing.h"

namespace {

struct SceneFileCase {
  const char *name;
  void (*make)(const std::string &path);
  const char *said;
};

const SceneFileCase kCases[] = {
    {"Missing", [](const std::string &) {}, "missing"},
    {"Fifo", [](const std::string &p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "not a regular file (a FIFO)"},
    {"Folder", [](const std::string &p) { ASSERT_EQ(mkdir(p.c_str(), 0777), 0); }, "not a regular file (a folder)"},
    {"Empty", [](const std::string &p) { ASSERT_TRUE(kvo_test::WriteFile(p, "")); }, "empty"},
    {"NotBoxArt", [](const std::string &p) { ASSERT_TRUE(kvo_test::WriteFile(p, std::string(100, 'n'))); },
     "damaged (a record of unknown kind 110 at byte 0 and 1 more; its last 2 bytes are no whole record)"},
};

// Sprites in the timeline's frames of one scene (its 7th column).
std::vector<std::string> SpritesOf(const std::string &timeline, const std::string &scene) {
  std::vector<std::string> counts;
  for (const std::string &line : kvo_test::Lines(timeline)) {
    std::vector<std::string> cols;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      cols.push_back(line.substr(start, tab - start));
    cols.push_back(line.substr(start));
    if (cols.size() >= 7 && cols[5] == scene) counts.push_back(cols[6]);
  }
  return counts;
}

class SceneFile : public ::testing::TestWithParam<SceneFileCase> {};

TEST_P(SceneFile, IsOneLineAndTheShowGoesOnWithoutItsSprites) {
  inputs::RunFolder run;
  // The file of "fade", the first scene with sprites (from position 1):
  // the capture runs to a second and a half past its start.
  kvo_test::SongTiming song;
  std::string error;
  ASSERT_TRUE(kvo_test::ReadSongTiming(run / "aac.xm", &song, &error)) << error;
  const int frames = (int)((song.Ms(1, 0) + 1500) / 100);
  run.Remove("data/hello2.dat");
  GetParam().make(run / "data/hello2.dat");
  const std::string cap = run / "cap";
  kvo_test::RunResult r = run.Run(
      {{"KVO_CAPTURE", cap}, {"KVO_FPS", "10"}, {"KVO_FRAMES", std::to_string(frames)}}, 120);
  EXPECT_EQ(r.status, 0) << kvo_test::Describe(r);
  const std::string line = std::string("kvodemo: data/hello2.dat: ") + GetParam().said +
                           "; the scene goes on without its sprites\n";
  EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
  std::string timeline;
  ASSERT_TRUE(kvo_test::ReadFile(cap + "/timeline.tsv", &timeline));
  const std::vector<std::string> fade = SpritesOf(timeline, "fade");
  ASSERT_FALSE(fade.empty()) << "the show did not reach the scene";
  EXPECT_EQ(fade, std::vector<std::string>(fade.size(), "0"));
}

INSTANTIATE_TEST_SUITE_P(Inputs, SceneFile, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SceneFileCase> &i) { return i.param.name; });

}  // namespace

// The show ends with its song, status 0, in real time on every layer and in
// a capture; a song that jumps back to an order it has played ends there;
// KVO_LOOP=1 starts the show over from its first scene, for as long as it
// runs, without growing.
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime_support.h"
#include "show/support.h"
#include "support/clock.h"
#include "support/xvfb.h"
#include "support/time_bound.h"

namespace {

using kvo_test::Describe;

// The scenes entered, in order, from the KVO_TRACE lines.
std::vector<std::string> ScenesEntered(const std::string &err) {
  std::vector<std::string> scenes;
  for (const std::string &line : show::Lines(err)) {
    const size_t at = line.find(": scene ");
    if (at == std::string::npos) continue;
    const size_t from = at + 8;
    scenes.push_back(line.substr(from, line.find(' ', from) - from));
  }
  return scenes;
}

struct EndCase {
  const char *name;
  const char *song;
  bool x11;
  double song_seconds;  // to its end, or to the jump back (as the row holding it starts)
};

const EndCase kEnds[] = {
    {"HeadlessShortSong", "short", false, 3 * 16 * 0.12},
    {"HeadlessSongThatJumpsBack", "jumpback", false, 63 * 0.12},
    {"X11ShortSong", "short", true, 3 * 16 * 0.12},
    {"X11SongThatJumpsBack", "jumpback", true, 63 * 0.12},
};

class EndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndTest, InRealTimeTheShowEndsWithItsSong) {
  const EndCase &c = GetParam();
  runtime_test::ShowFolder folder(c.song);
  ASSERT_TRUE(folder.ok());
  std::unique_ptr<kvo_test::Xvfb> xvfb;
  kvo_test::EnvList env = {{"KVO_VIDEO", "headless"}, {"KVO_DISPLAYSIZE", "320x180"}};
  if (c.x11) {
    xvfb.reset(new kvo_test::Xvfb(640, 360));
    ASSERT_TRUE(xvfb->ok()) << xvfb->error();
    env = {{"DISPLAY", xvfb->display()}};
  }
  auto demo = runtime_test::StartDemo(env, folder.path());
  // From the music's start, which the trace says as it happens.
  ASSERT_TRUE(demo->WaitForErr(": music: ", 60000)) << Describe(demo->Wait(0));
  const double started = kvo_test::MonotonicSeconds();
  kvo_test::RunResult r = demo->Wait(60000);
  const double played = kvo_test::MonotonicSeconds() - started;
  EXPECT_EQ(r.status, 0) << Describe(r);
  // Not before the song is over, and not long after: it does not go round.
  EXPECT_GE(played, c.song_seconds - 0.1) << Describe(r);
  EXPECT_LE(played, c.song_seconds + kvo_test::HangSeconds(10)) << Describe(r);
  const std::vector<std::string> want = {"black", "fade", "jojo"};
  EXPECT_EQ(ScenesEntered(r.err), want) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Songs, EndTest, ::testing::ValuesIn(kEnds),
                         [](const ::testing::TestParamInfo<EndCase> &i) { return i.param.name; });

// On virtual time: the last frame is the one at which the song comes back to
// order 1 (libmikmod reports the new position as the row holding the jump
// starts, 63 rows or 7.56 s in); every earlier frame's position only moves
// forward.
TEST(CaptureEndTest, ASongThatJumpsBackEndsWhereItJumps) {
  runtime_test::ShowFolder folder("jumpback");
  ASSERT_TRUE(folder.ok());
  kvo_test::TempDir out("kvo-jumpback");
  kvo_test::RunResult r =
      kvo_test::Run({KVO_DEMO}, show::CaptureEnv(out.path(), 0, false), 120000, folder.path());
  ASSERT_EQ(r.status, 0) << Describe(r);
  std::vector<show::TimelineLine> lines;
  std::string why;
  ASSERT_TRUE(show::ReadTimeline(out.path(), &lines, &why)) << why;
  ASSERT_GE(lines.size(), 2u);
  for (size_t i = 1; i + 1 < lines.size(); i++)
    ASSERT_GE(lines[i].track, lines[i - 1].track) << "frame " << lines[i].frame;
  EXPECT_EQ(lines[lines.size() - 2].track, 3);
  EXPECT_EQ(lines.back().track, 1);
  EXPECT_NEAR(lines.back().ms, 7560, 100);
}

// KVO_LOOP=1 on virtual time, a short song of 5.76 s, 20 s recorded: the
// first scene is entered at the song's every start, the position starting
// from 0 each time, and nothing ends the show but KVO_FRAMES.
TEST(LoopTest, TheShowStartsOverWithItsSong) {
  runtime_test::ShowFolder folder("short");
  ASSERT_TRUE(folder.ok());
  kvo_test::TempDir out("kvo-loop");
  kvo_test::EnvList env = show::CaptureEnv(out.path(), 200, false);
  env.push_back({"KVO_LOOP", "1"});
  kvo_test::RunResult r = kvo_test::Run({KVO_DEMO}, env, 120000, folder.path());
  ASSERT_EQ(r.status, 0) << Describe(r);
  std::vector<show::TimelineLine> lines;
  std::string why;
  ASSERT_TRUE(show::ReadTimeline(out.path(), &lines, &why)) << why;
  ASSERT_EQ(lines.size(), 200u);
  std::vector<long> starts;  // ms of each frame that enters black after another scene
  for (size_t i = 0; i < lines.size(); i++)
    if (lines[i].scene == "black" && (i == 0 || lines[i - 1].scene != "black"))
      starts.push_back(lines[i].ms);
  ASSERT_EQ(starts.size(), 4u) << "black entered at " << ::testing::PrintToString(starts);
  for (size_t k = 1; k < starts.size(); k++) EXPECT_NEAR(starts[k] - starts[k - 1], 5760, 150);
  // Each start enters its first scene on the song's first position.
  for (size_t i = 0; i < lines.size(); i++)
    if (lines[i].scene == "black" && (i == 0 || lines[i - 1].scene != "black")) {
      EXPECT_EQ(lines[i].track, 0) << "frame " << lines[i].frame;
      EXPECT_LE(lines[i].row, 1) << "frame " << lines[i].frame;
    }
}

// In real time, three loops of the short song: the memory after the third
// is what it was after the first.
TEST(LoopTest, ThreeLoopsInRealTimeDoNotGrow) {
  runtime_test::ShowFolder folder("short");
  ASSERT_TRUE(folder.ok());
  auto demo = runtime_test::StartDemo(
      {{"KVO_VIDEO", "headless"}, {"KVO_DISPLAYSIZE", "320x180"}, {"KVO_LOOP", "1"}},
      folder.path());
  auto blacks = [&] {
    const std::vector<std::string> s = ScenesEntered(demo->ErrSoFar());
    return std::count(s.begin(), s.end(), std::string("black"));
  };
  long rss[4] = {0, 0, 0, 0};
  for (int loop = 1; loop <= 4; loop++) {
    const double deadline = kvo_test::MonotonicSeconds() + kvo_test::HangSeconds(30);
    while (blacks() < loop && demo->Running() && kvo_test::MonotonicSeconds() < deadline)
      usleep(20000);
    ASSERT_EQ(blacks(), loop) << Describe(demo->Wait(0));
    usleep(1000000);  // into the loop's first scene
    rss[loop - 1] = runtime_test::ProcKb(demo->pid(), "VmRSS");
  }
  printf("VmRSS one second into loops 1 to 4: %ld %ld %ld %ld kB\n", rss[0], rss[1], rss[2], rss[3]);
#ifndef KVO_SANITIZED
  // Loop 1 may still be filling caches; loops 2 to 4 must stand still.
  EXPECT_LE(rss[3], rss[1] + 2048) << "kB";
#endif
  demo.reset();
}

struct RefusalCase {
  const char *name, *variable, *value, *line;
  bool capture = false;  // a setting only a capture reads
};

const RefusalCase kRefusals[] = {
    {"LoopYes", "KVO_LOOP", "yes", "KVO_LOOP \"yes\" is not 0 or 1"},
    {"LoopTwo", "KVO_LOOP", "2", "KVO_LOOP \"2\" is not 0 or 1"},
    {"HzText", "KVO_HZ", "fast", "KVO_HZ \"fast\" is not a frame rate from 1 to 1000 (or 0 for unpaced)"},
    {"HzNegative", "KVO_HZ", "-60", "KVO_HZ \"-60\" is not a frame rate from 1 to 1000 (or 0 for unpaced)"},
    {"FpsZero", "KVO_FPS", "0", "KVO_FPS \"0\" is not a frame rate from 1 to 1000", true},
    {"ThreadsZero", "KVO_CAPTURE_THREADS", "0",
     "KVO_CAPTURE_THREADS \"0\" is not a thread count from 1 to 64", true},
    {"ThreadsTooMany", "KVO_CAPTURE_THREADS", "65",
     "KVO_CAPTURE_THREADS \"65\" is not a thread count from 1 to 64", true},
    {"ThreadsText", "KVO_CAPTURE_THREADS", "4x",
     "KVO_CAPTURE_THREADS \"4x\" is not a thread count from 1 to 64", true},
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, OneLineAndStatus2) {
  const RefusalCase &c = GetParam();
  kvo_test::TempDir out("kvo-refused");
  kvo_test::EnvList env = {{"KVO_VIDEO", "headless"}, {"KVO_FRAMES", "5"}, {c.variable, c.value}};
  if (c.capture) env.push_back({"KVO_CAPTURE", out.path() + "/cap"});
  kvo_test::RunResult r = show::RunDemo(env, 60);
  EXPECT_EQ(r.status, 2) << Describe(r);
  EXPECT_EQ(r.err, std::string("kvodemo: ") + c.line + "\n");
  EXPECT_FALSE(show::Exists(out.path() + "/cap")) << "a refused capture made its folder";
}

INSTANTIATE_TEST_SUITE_P(Settings, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase> &i) { return i.param.name; });

}  // namespace

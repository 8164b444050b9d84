// The end of a song that loops back, in real time through a sound server:
// the mixer runs ahead of what is heard by the output's latency, and the
// show still shows (and so lets be heard) the row that holds the jump, the
// song's last, before it ends. The module is the module tests' loop-back
// fixture: four positions of 16 rows, the last row jumping to order 1.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/time_bound.h"
#include "support.h"

using namespace sound;

namespace {

TEST(SongEnd, TheLastRowIsShownBeforeTheShowEndsOnPulseAudio) {
  PulseServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  const std::string work = MakeTempDir("kvo-song-end");
  ASSERT_FALSE(work.empty());
  struct Cleanup {
    std::string dir;
    ~Cleanup() { RemoveTree(dir); }
  } cleanup{work};
  ASSERT_EQ(symlink(KVO_RUN_DIR "/out.png", (work + "/out.png").c_str()), 0);
  ASSERT_EQ(symlink(KVO_RUN_DIR "/data", (work + "/data").c_str()), 0);
  ASSERT_EQ(symlink(LOOP_BACK_XM, (work + "/aac.xm").c_str()), 0);

  const std::string trace_path = work + "/trace.tsv";
  Env env = HeadlessEnv();
  for (const auto &kv : server.ClientEnv()) env.push_back(kv);
  env.push_back({"KVO_TRACE_FILE", trace_path});
  env.push_back({"KVO_AUDIO", "pulse"});
  Demo demo(env, work);
  // The song lasts 7.7 s.
  ASSERT_TRUE(demo.Wait(kvo_test::HangMs(60000))) << demo.Stderr();
  ASSERT_TRUE(WIFEXITED(demo.status()) && WEXITSTATUS(demo.status()) == 0) << demo.Stderr();
  ASSERT_NE(demo.Stderr().find("sound: PulseAudio"), std::string::npos) << demo.Stderr();
  const std::vector<TraceLine> trace = ReadTrace(trace_path);
  ASSERT_FALSE(trace.empty());
  bool shown = false;
  for (const TraceLine &t : trace) shown = shown || (t.track == 3 && t.row == 15);
  EXPECT_TRUE(shown) << "the last row, 3/15, was never shown; the last frame showed "
                     << trace.back().track << "/" << trace.back().row;
}

}  // namespace

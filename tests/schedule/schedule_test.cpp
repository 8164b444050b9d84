// The demo's callbacks, scene switch, schedule and silent clock, with the
// scenes, the music and the animation table replaced by recorders.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "demo.h"
#include "kvolib.h"
#include "scene_stubs.h"
#include "support/environment.h"
#include "support/files.h"

namespace {

// The demo can end the program with exit(0) (the song back at its start);
// inside a test that must fail the test, not pass it as a clean exit.
bool g_in_test = false;
void FailOnExitInsideATest() {
  if (!g_in_test) return;
  fputs("exit() called inside a test\n", stderr);
  _exit(3);
}
const int g_exit_guard = atexit(FailOnExitInsideATest);

void ResetApplication() {
  currentscene = -1;
  lasttrack = -2;
  quit = 0;
  sound = 1;
  xmtrack = 0;
  xmrow = 0;
  bg = 0;
  kvo_sprites = 0;
  scene_calls.clear();
}

// One tic at a song position: the scene it creates (or null) and the scene
// whose update runs in it (or null: no scene is current).
struct Step {
  int position;
  const char *created;
  const char *updated;
};

struct ScheduleCase {
  const char *name;
  std::vector<Step> steps;
};

const ScheduleCase kCases[] = {
    {"FirstPositionsInTurn",
     {{0, "black", "black"}, {1, "fade", "fade"}, {2, "jojo", "jojo"}, {3, nullptr, "jojo"},
      {4, nullptr, "jojo"}, {5, "knock", "knock"}}},
    {"AJumpEntersOnlyTheTarget",
     {{0, "black", "black"}, {1, "fade", "fade"}, {2, "jojo", "jojo"}, {6, "beat1", "beat1"}}},
    {"PositionsGoingBackAreIgnored",
     {{6, "beat1", "beat1"}, {7, "beat2", "beat2"}, {8, "beat3", "beat3"}, {7, nullptr, "beat3"},
      {8, nullptr, "beat3"}, {9, "lead2", "lead2"}}},
    {"ManyTicsAtOnePositionSwitchOnce",
     {{0, "black", "black"}, {0, nullptr, "black"}, {0, nullptr, "black"}, {0, nullptr, "black"}}},
    {"Beat2IsCreatedAgainAt16",
     {{14, "cred2", "cred2"}, {15, "lead1", "lead1"}, {16, "beat2", "beat2"}, {17, "hal1", "hal1"}}},
    {"TheSongBackAtItsStartDoesNotEndTheShow",
     {{0, "black", "black"}, {1, "fade", "fade"}, {0, nullptr, "fade"}, {0, nullptr, "fade"},
      {1, nullptr, "fade"}, {2, "jojo", "jojo"}}},
    {"Hal2StaysForEver",
     {{20, "hal2", "hal2"}, {21, nullptr, "hal2"}, {19, nullptr, "hal2"}, {1000, nullptr, "hal2"}}},
    {"PositionsWithoutARowKeepTheScene",
     {{9, "lead2", "lead2"}, {10, nullptr, "lead2"}, {11, "heart", "heart"}, {17, "hal1", "hal1"},
      {18, nullptr, "hal1"}, {19, nullptr, "hal1"}, {20, "hal2", "hal2"}}},
    // Before the song's start (the silent clock's track -1) there is no
    // scene and nothing is recorded: the start is still entered.
    {"ANegativePositionWaitsForTheStart",
     {{-1, nullptr, nullptr}, {-1, nullptr, nullptr}, {0, "black", "black"}, {1, "fade", "fade"}}},
};

// Every test starts on a fresh application and fails on exit() inside it.
class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetApplication();
    g_in_test = true;
  }
  void TearDown() override {
    g_in_test = false;
    ResetApplication();
  }
};

class ScheduleTest : public ApplicationTest, public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(ScheduleTest, Tics) {
  int n = 0;
  for (const Step &s : GetParam().steps) {
    SCOPED_TRACE("tic " + std::to_string(n++) + " at position " + std::to_string(s.position));
    scene_calls.clear();
    kvo_sprites = 5;  // the running scene's sprites
    xmtrack = s.position;
    EXPECT_EQ(kvo_application_update(), 0);
    std::vector<std::string> calls;
    for (const SceneCall &c : scene_calls) calls.push_back(c.what + " " + c.scene);
    std::vector<std::string> want;
    if (s.created) {
      want.push_back("extrareset ");
      want.push_back(std::string("create ") + s.created);
      if (scene_calls.size() >= 2) {
        EXPECT_EQ(scene_calls[1].sprites, 0u) << "the new scene starts on an empty pool";
      }
    } else {
      EXPECT_EQ(kvo_sprites, 5u) << "no switch, no emptying";
    }
    if (s.updated) want.push_back(std::string("update ") + s.updated);
    EXPECT_EQ(calls, want);
    if (s.updated) {
      EXPECT_STREQ(scenes[currentscene].name, s.updated);
    } else {
      EXPECT_EQ(currentscene, -1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Positions, ScheduleTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ScheduleCase> &i) { return i.param.name; });

TEST_F(ApplicationTest, TheScheduleInOrderEntersEverySceneButHello) {
  for (int p = 0; p <= 22; p++) {
    xmtrack = p;
    kvo_application_update();
  }
  EXPECT_EQ(Created(), (std::vector<std::string>{"black", "fade", "jojo", "knock", "beat1", "beat2",
                                                 "beat3", "lead2", "heart", "cred1", "cred3", "cred2",
                                                 "lead1", "beat2", "hal1", "hal2"}));
}

TEST_F(ApplicationTest, AnUnknownNameEmptiesThePoolAndKeepsTheScene) {
  xmtrack = 5;
  kvo_application_update();  // knock
  kvo_sprites = 12;
  scene_calls.clear();
  switchscene("nosuch");
  EXPECT_EQ(currentscene, 4);
  EXPECT_EQ(kvo_sprites, 0u);
  ASSERT_EQ(scene_calls.size(), 1u);
  EXPECT_EQ(scene_calls[0].what, "extrareset");
  scene_calls.clear();
  kvo_application_update();  // knock goes on, without sprites
  ASSERT_EQ(scene_calls.size(), 1u);
  EXPECT_EQ(scene_calls[0].what + " " + scene_calls[0].scene, "update knock");
}

TEST_F(ApplicationTest, NamesCompareUpToTheirEnd) {
  switchscene("beat");  // a prefix of three rows is none of them
  EXPECT_EQ(currentscene, -1);
  switchscene("hello");  // no position schedules it, the switch still finds it
  EXPECT_EQ(currentscene, 2);
  EXPECT_EQ(Created(), std::vector<std::string>{"hello"});
}

// The end the capture waits for without a song: one position after the
// last row that enters a scene.
TEST_F(ApplicationTest, TheScheduleEndsOnePositionAfterItsLastRow) {
  const int end = schedule_end();
  EXPECT_STREQ(schedule_scene_at(end - 1), "hal2");
  for (int p = end; p < end + 200; p++) EXPECT_EQ(schedule_scene_at(p), nullptr) << p;
}

TEST_F(ApplicationTest, TheUpdateDrainsTheEventQueue) {
  for (int i = 0; i < 3; i++) ASSERT_NE(kvo_event_add(), nullptr);
  kvo_application_update();
  EXPECT_EQ(kvo_events, 0u);
  EXPECT_EQ(kvo_event_add(), &kvo_event[0]);
  while (kvo_event_get()) {
  }
}

// The silent clock: frame -> (track, row), from track -1, row 128.
TEST_F(ApplicationTest, SilentClockSteps129RowsPerTrack) {
  sound = 0;
  xmtrack = -1;
  xmrow = 128;
  const struct {
    int frame, track, row;
  } want[] = {{1, 0, 0}, {2, 0, 1}, {128, 0, 127}, {129, 0, 128}, {130, 1, 0}, {258, 1, 128}, {259, 2, 0}};
  int frame = 0;
  for (const auto &w : want) {
    while (frame < w.frame) {
      kvo_application_drawframe();
      frame++;
    }
    EXPECT_EQ(xmtrack, w.track) << "frame " << w.frame;
    EXPECT_EQ(xmrow, w.row) << "frame " << w.frame;
  }
  EXPECT_TRUE(scene_calls.empty()) << "the silent build touches no music";
}

TEST_F(ApplicationTest, WithMusicEveryFrameStartsThenServicesThePlayer) {
  for (int i = 0; i < 3; i++) kvo_application_drawframe();
  std::vector<std::string> calls;
  for (const SceneCall &c : scene_calls) calls.push_back(c.what);
  EXPECT_EQ(calls, (std::vector<std::string>{"playxm", "xmupdate", "playxm", "xmupdate", "playxm",
                                             "xmupdate"}));
  EXPECT_EQ(xmtrack, 0);
  EXPECT_EQ(xmrow, 0);
}

uint64_t g_now;
uint64_t FakeNow() { return g_now; }

// The silent build, started as the program starts and run frame by frame
// with a tic in every frame (so the first tic comes before the first draw),
// walks through all the scheduled scenes in order, each entered at row 0 of
// its track; every frame is cleared to the grey level.
TEST_F(ApplicationTest, TheSilentBuildWalksThroughAllScenesInOrder) {
  if (!kvo_test::FirstWindowInProcess()) return;
  kvo_test::ResetEnvironment({{"KVO_VIDEO", "headless"}, {"KVO_DISPLAYSIZE", "640x360"}});
  kvo_platform_set_mouse_device("/nonexistent/kvo-mouse");
  kvo_platform_set_clock(FakeNow);
  g_now = 1000;
  sound = 0;
  // The show needs its atlas to start: the run folder's.
  ASSERT_EQ(chdir(KVO_RUN_DIR), 0);
  ::testing::internal::CaptureStdout();
  kvo_application_init();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(kvo_fixed_width, 640);
  EXPECT_EQ(kvo_fixed_height, 360);
  EXPECT_EQ(kvo_alphamode, 1);
  EXPECT_EQ(kvo_screen_width, 640);
  EXPECT_EQ(xmtrack, -1);
  EXPECT_EQ(xmrow, 128);
  EXPECT_EQ(out, "");

  kvo_platform_ticready(1);
  g_now += 1;
  kvo_runtime_frame();  // its tic sees track -1: no scene yet
  EXPECT_EQ(kvo_tics, 1);
  EXPECT_EQ(currentscene, -1);
  EXPECT_TRUE(scene_calls.empty());
  EXPECT_EQ(xmtrack, 0);
  EXPECT_EQ(xmrow, 0);
  while (xmtrack < 22) {
    g_now += 25;
    kvo_runtime_frame();
  }
  std::vector<std::string> walk;
  for (const SceneCall &c : scene_calls)
    if (c.what == "create") {
      walk.push_back(c.scene + "@" + std::to_string(c.track) + "." + std::to_string(c.row));
      EXPECT_EQ(c.sprites, 0u);
    }
  EXPECT_EQ(walk, (std::vector<std::string>{"black@0.0", "fade@1.0", "jojo@2.0", "knock@5.0",
                                            "beat1@6.0", "beat2@7.0", "beat3@8.0", "lead2@9.0",
                                            "heart@11.0", "cred1@12.0", "cred3@13.0", "cred2@14.0",
                                            "lead1@15.0", "beat2@16.0", "hal1@17.0", "hal2@20.0"}));
  EXPECT_STREQ(scenes[currentscene].name, "hal2");

  for (unsigned char level : {0, 255, 77}) {
    bg = level;
    kvo_application_drawframe();
    unsigned char px[4];
    glReadPixels(320, 180, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], level);
    EXPECT_EQ(px[1], level);
    EXPECT_EQ(px[2], level);
    EXPECT_EQ(px[3], 255);
  }
  kvo_platform_set_clock(nullptr);
}

}  // namespace

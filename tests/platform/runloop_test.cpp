// The frame loop with a counting application, a controlled clock and a
// pipe for a mouse; no window (GL calls without a context do nothing).
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/app_stub.h"
#include "kvolib.h"
#include "kvolib_hooks.h"
#include "support/environment.h"

namespace {

uint64_t g_now;
uint64_t FakeNow() { return g_now; }

class RunLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAppStub();
    kvo_test::ResetEnvironment();
    kvo_platform_set_clock(FakeNow);
    g_now = 5000;
    ts_next = 0;
    kvo_tics = 0;
    dtmp_mousedown = 0;
    ASSERT_EQ(pipe(mouse_), 0);
    path_ = "/dev/fd/" + std::to_string(mouse_[0]);
    kvo_platform_set_mouse_device(path_.c_str());
    kvo_screen_width = 1000;
    kvo_screen_height = 600;
  }
  void TearDown() override {
    kvo_platform_set_clock(nullptr);
    kvo_platform_set_mouse_device("/nonexistent/kvo-mouse");
    close(mouse_[0]);
    close(mouse_[1]);
    kvo_test::ResetEnvironment();
  }
  // Runs one frame and returns how many updates it ran.
  int Frame() {
    const int before = app_stub.updates;
    kvo_runtime_frame();
    return app_stub.updates - before;
  }
  void Mouse(std::vector<unsigned char> bytes) {
    ASSERT_EQ(write(mouse_[1], bytes.data(), bytes.size()), (ssize_t)bytes.size());
  }
  int mouse_[2] = {-1, -1};
  std::string path_;
};

TEST_F(RunLoopTest, ASlowUpdateIsMadeUpOneTicPerFrame) {
  kvo_platform_ticready(1);
  g_now = 5001;
  app_stub.on_update = [] { g_now += 100; };  // the first update takes 100 ms
  EXPECT_EQ(Frame(), 1);
  app_stub.on_update = nullptr;
  // Due after 5025, 5050, 5075, 5100, with the clock standing at 5101.
  std::vector<int> per_frame;
  for (int i = 0; i < 6; i++) per_frame.push_back(Frame());
  EXPECT_EQ(per_frame, (std::vector<int>{1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(kvo_tics, 5);
  EXPECT_EQ(app_stub.draws, 7);  // every frame draws, with or without a tic
}

TEST_F(RunLoopTest, AButtonIsSeenByTheNextUpdateThenCleared) {
  kvo_platform_ticready(1);  // the clock stands still: no tic is due
  Mouse({0x09, 0x00, 0x00});
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(dtmp_mousedown, 1);
  Mouse({0x08, 0x00, 0x00});  // a release does not clear it
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(dtmp_mousedown, 1);
  g_now += 1;
  EXPECT_EQ(Frame(), 1);
  EXPECT_EQ(app_stub.mousedown_at_update, std::vector<int>{1});
  EXPECT_EQ(dtmp_mousedown, 0);
}

TEST_F(RunLoopTest, ButtonCodesAsTheLoopPublishesThem) {
  kvo_platform_ticready(1);
  const struct {
    unsigned char first;
    int mousedown;
  } packets[] = {{0x0A, 2}, {0x0C, 3}, {0x0B, 3}, {0x0E, 3}, {0x0F, 3}, {0x09, 1}, {0x0D, 1}};
  for (const auto &p : packets) {
    Mouse({p.first, 0x00, 0x00});
    Frame();
    EXPECT_EQ(dtmp_mousedown, p.mousedown) << "first byte " << (int)p.first;
  }
}

TEST_F(RunLoopTest, TheFramesMousePollComesBeforeItsUpdate) {
  kvo_platform_ticready(1);
  g_now += 1;
  Mouse({0x0C, 0x00, 0x00});
  EXPECT_EQ(Frame(), 1);
  EXPECT_EQ(app_stub.mousedown_at_update, std::vector<int>{3});
  Mouse({0x08, 0x07, 0x00});
  Frame();
  EXPECT_EQ(dtmp_mousex, 647);
  EXPECT_EQ(dtmp_mousey, 600 - 400);
}

TEST_F(RunLoopTest, WithoutAMouseTheCursorRestsAtItsStart) {
  kvo_platform_set_mouse_device("/nonexistent/kvo-mouse");
  Frame();
  EXPECT_EQ(dtmp_mousex, 640);
  EXPECT_EQ(dtmp_mousey, 600 - 400);
  EXPECT_EQ(dtmp_mousedown, 0);
}

TEST_F(RunLoopTest, MainRestartsTheClockAfterStartUpAndStopsAfterKvoFrames) {
  kvo_test::ResetEnvironment({{"KVO_FRAMES", "3"}});
  ts_next = 4000;                                // a clock started before start-up
  app_stub.on_init = [] { g_now += 500; };       // a slow start-up
  EXPECT_EQ(kvo_runtime_main(), 0);
  EXPECT_EQ(app_stub.inits, 1);
  EXPECT_EQ(app_stub.draws, 3);
  EXPECT_EQ(app_stub.updates, 0);  // no backlog from the start-up's 500 ms
  EXPECT_EQ(ts_next, 5500u);
}

// A callback's non-zero return ends the run with that status: init's before
// any frame, update's and drawframe's once their frame is done.
struct ReturnCase {
  const char *name;
  int init, update, draw;
  int status, updates, draws;  // -1: any count
};

const ReturnCase kReturns[] = {
    {"InitEndsBeforeAnyFrame", 3, 0, 0, 3, 0, 0},
    {"UpdateEndsOnceItsFrameIsDrawn", 0, 4, 0, 4, 1, -1},
    {"DrawframeEndsAfterItsFrame", 0, 0, 5, 5, -1, 1},
    {"ANegativeReturnIsAStatusToo", 0, 0, -1, -1, -1, 1},
    {"ZeroGoesOnToKvoFrames", 0, 0, 0, 0, -1, 12},
};

class ReturnTest : public RunLoopTest, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(ReturnTest, ANonZeroReturnEndsTheRunWithIt) {
  const ReturnCase &c = GetParam();
  kvo_test::ResetEnvironment({{"KVO_FRAMES", "12"}, {"KVO_HZ", "0"}});
  // 10 ms a look: a tic falls due every few frames.
  kvo_platform_set_clock([] { return g_now += 10; });
  app_stub.init_result = c.init;
  app_stub.update_result = c.update;
  app_stub.draw_result = c.draw;
  EXPECT_EQ(kvo_runtime_main(), c.status);
  EXPECT_EQ(app_stub.inits, 1);
  if (c.updates >= 0) {
    EXPECT_EQ(app_stub.updates, c.updates);
  }
  if (c.draws >= 0) {
    EXPECT_EQ(app_stub.draws, c.draws);
  }
  if (c.update) {
    EXPECT_LT(app_stub.draws, 12);  // ended by the update, not by KVO_FRAMES
  }
}

INSTANTIATE_TEST_SUITE_P(Callbacks, ReturnTest, ::testing::ValuesIn(kReturns),
                         [](const ::testing::TestParamInfo<ReturnCase> &i) { return i.param.name; });

class FrameLimitTest : public RunLoopTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(FrameLimitTest, AMalformedCountEndsWithStatus2BeforeStartUp) {
  kvo_test::ResetEnvironment({{"KVO_FRAMES", GetParam()}});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(kvo_runtime_main(), 2);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(app_stub.inits, 0);
  EXPECT_EQ(err, std::string(kvo_program_name()) + ": KVO_FRAMES \"" + std::string(GetParam()) +
                     "\" is not a positive number of frames\n");
}

INSTANTIATE_TEST_SUITE_P(KvoFrames, FrameLimitTest,
                         ::testing::Values("abc", "0", "-3", "5x", "2.5", "5 ", "0x10",
                                           "99999999999999999999", "-99999999999999999999"));

}  // namespace

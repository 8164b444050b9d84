// The bounce example's own callbacks, run frame by frame in this process on
// the headless layer (a 640 x 360 display, so one virtual pixel is one window
// pixel) with a clock that moves one tic per frame. Every frame read back
// shows each ball where its sprite is; over 400 tics every ball turns at an
// edge at least once and never leaves the screen.
#include <stdlib.h>

#include <vector>

#include <gtest/gtest.h>

#include "kvolib.h"
#include "kvolib_hooks.h"

namespace {

constexpr int kWidth = 640, kHeight = 360, kSize = 32, kBalls = 12;
uint64_t g_now = 1000;
std::vector<unsigned char> g_frame;

uint64_t TestClock() { return g_now; }
void KeepFrame() {
  g_frame.assign((size_t)kvo_screen_width * kvo_screen_height * 4, 0);
  ASSERT_EQ(kvo_platform_read_pixels(g_frame.data()), 0);
}

bool IsBall(int x, int y) {  // the ball's orange, not the blue background
  const unsigned char *p = &g_frame[((size_t)y * kWidth + x) * 4];
  return p[0] > 240 && p[1] > 140 && p[1] < 180 && p[2] < 60;
}

TEST(Bounce, EveryFrameShowsEveryBallAndTheyBounceInsideTheScreen) {
  for (const char *v : {"KVO_WINDOWSIZE", "KVO_OVERSCAN", "KVO_OVERSCANX", "KVO_OVERSCANY",
                        "KVO_RESOLUTION"})
    unsetenv(v);
  setenv("KVO_VIDEO", "headless", 1);
  setenv("KVO_DISPLAYSIZE", "640x360", 1);
  kvo_platform_set_clock(TestClock);
  kvo_platform_set_present_hook(KeepFrame);
  kvo_application_init();
  ASSERT_EQ(kvo_screen_width, kWidth);
  ASSERT_EQ(kvo_screen_height, kHeight);
  kvo_platform_ticready(1);

  std::vector<int> last_x(kBalls), turns(kBalls, 0), last_dir(kBalls, 0);
  for (int frame = 0; frame < 400; frame++) {
    g_now += (uint64_t)kvo_ticsize;
    kvo_runtime_frame();
    ASSERT_EQ(kvo_render_quads(), (uint32_t)kBalls) << "frame " << frame;
    int ball_pixels = 0;
    for (int y = 0; y < kHeight; y++)
      for (int x = 0; x < kWidth; x++) ball_pixels += IsBall(x, y);
    // Twelve discs of 812 pixels each, fewer where two overlap.
    ASSERT_GT(ball_pixels, 700) << "frame " << frame;
    ASSERT_LE(ball_pixels, kBalls * 812) << "frame " << frame;
    for (int i = 0; i < kBalls; i++) {
      const kvo_sprite_t &s = kvo_sprite[i];
      ASSERT_GE(s.x1, 0);
      ASSERT_LE(s.x1, kWidth - kSize);
      ASSERT_GE(s.y1, 0);
      ASSERT_LE(s.y1, kHeight - kSize);
      // The ball's middle is orange; the corners of its square are clear.
      ASSERT_TRUE(IsBall(s.x1 + kSize / 2, s.y1 + kSize / 2)) << "ball " << i << " frame " << frame;
      if (frame > 0) {
        const int dir = s.x1 > last_x[i] ? 1 : s.x1 < last_x[i] ? -1 : 0;
        if (dir && last_dir[i] && dir != last_dir[i]) turns[i]++;
        if (dir) last_dir[i] = dir;
      }
      last_x[i] = s.x1;
    }
  }
  for (int i = 0; i < kBalls; i++) EXPECT_GE(turns[i], 1) << "ball " << i << " never turned";
}

}  // namespace

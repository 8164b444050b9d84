// The catch example's own callbacks (game.c, compiled as C), run frame by
// frame in this process on the headless layer with a clock that moves one
// tic per frame and keys reported as a window layer reports them: the
// player moves while an arrow is held and stops when it is let go, a ball
// caught counts in the score's digit sprites, Space sets it back to 0.
#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include <gtest/gtest.h>

#include "kvolib.h"
#include "platform_keys.h"

namespace {

constexpr int kWidth = 640, kHeight = 360, kPlayer = 0, kFirstBall = 1, kFirstDigit = 7, kDigits = 5;
uint64_t g_now = 1000;

uint64_t TestClock() { return g_now; }

void Tics(int n) {
  for (int i = 0; i < n; i++) {
    g_now += (uint64_t)kvo_ticsize;
    kvo_runtime_frame();
  }
}

// The score as the digit sprites show it.
int Score() {
  const int digit0 = kvo_findframe("digit0");
  int score = 0;
  for (int i = 0; i < kDigits; i++) score = score * 10 + ((int)kvo_sprite[kFirstDigit + i].frame - digit0);
  return score;
}

TEST(Catch, ArrowsMoveThePlayerCatchesCountAndSpaceStartsOver) {
  for (const char *v : {"KVO_WINDOWSIZE", "KVO_OVERSCAN", "KVO_OVERSCANX", "KVO_OVERSCANY",
                        "KVO_RESOLUTION"})
    unsetenv(v);
  setenv("KVO_VIDEO", "headless", 1);
  setenv("KVO_DISPLAYSIZE", "640x360", 1);
  ASSERT_EQ(chdir(KVO_GAME_DIR), 0);  // its atlas.png
  kvo_platform_set_clock(TestClock);
  ASSERT_EQ(kvo_application_init(), 0);
  ASSERT_EQ(kvo_screen_width, kWidth);
  ASSERT_EQ(kvo_screen_height, kHeight);
  kvo_platform_ticready(1);
  kvo_sprite_t &player = kvo_sprite[kPlayer];
  ASSERT_EQ(player.frame, (uint32_t)kvo_findframe("player"));
  EXPECT_EQ(Score(), 0);

  // Right held for 10 tics: 4 pixels a tic; let go: it stays.
  const int x0 = player.x1, y0 = player.y1;
  kvo_platform_key_changed(KVO_KEY_RIGHT, 1);
  Tics(10);
  EXPECT_EQ(player.x1, x0 + 40);
  kvo_platform_key_changed(KVO_KEY_RIGHT, 1);  // autorepeat: no faster
  Tics(5);
  EXPECT_EQ(player.x1, x0 + 60);
  kvo_platform_key_changed(KVO_KEY_RIGHT, 0);
  Tics(5);
  EXPECT_EQ(player.x1, x0 + 60);
  // Up and Left together, then a wall: kept inside the screen.
  kvo_platform_key_changed(KVO_KEY_UP, 1);
  kvo_platform_key_changed(KVO_KEY_LEFT, 1);
  Tics(3);
  EXPECT_EQ(player.x1, x0 + 48);
  EXPECT_EQ(player.y1, y0 - 12);
  Tics(200);
  EXPECT_EQ(player.x1, 0);
  EXPECT_GE(player.y1, 0);
  kvo_platform_key_changed(KVO_KEY_UP, 0);
  kvo_platform_key_changed(KVO_KEY_LEFT, 0);

  // The player put on a ball catches it in the next tic.
  const int before = Score();
  player.x1 = kvo_sprite[kFirstBall].x1;
  player.y1 = kvo_sprite[kFirstBall].y1;
  Tics(1);
  EXPECT_GT(Score(), before);
  // Space, pressed and let go between two tics, is seen by one of them.
  kvo_platform_key_changed(' ', 1);
  kvo_platform_key_changed(' ', 0);
  player.x1 = 0, player.y1 = kHeight - 16;  // out of the balls' way, as far as can be
  Tics(1);
  EXPECT_EQ(Score(), 0);
}

}  // namespace

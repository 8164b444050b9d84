// The tic clock on a clock the test controls.
#include <time.h>

#include <gtest/gtest.h>

#include "kvolib.h"
#include "kvolib_hooks.h"
#include "support/time_bound.h"

namespace {

uint64_t g_now;
uint64_t FakeNow() { return g_now; }

class TicClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kvo_platform_set_clock(FakeNow);
    g_now = 1000;
    ts_next = 0;
    kvo_tics = 0;
    kvo_ticsize = 25;
  }
  void TearDown() override {
    kvo_platform_set_clock(nullptr);
    ts_next = 0;
    kvo_tics = 0;
    kvo_ticsize = 25;
  }
};

// One call per row, in order: the clock's reading, restart, the result and
// kvo_tics after the call.
struct Call {
  uint64_t now;
  int restart;
  int ready;
  int tics;
};

TEST_F(TicClockTest, TicsComeOneMillisecondAfterEachDueTime) {
  const Call calls[] = {
      {1000, 1, 1, 0},  // restart: a tic now, count 0
      {1000, 0, 0, 0},  // same millisecond
      {1001, 0, 1, 1},  // the first tic one millisecond after the restart
      {1001, 0, 0, 1},  // at most one per call
      {1025, 0, 0, 1},  // exactly at the due time: not yet
      {1026, 0, 1, 2},  // restart + 25 passed
      {1050, 0, 0, 2},
      {1051, 0, 1, 3},
      {1200, 1, 1, 0},  // a restart anywhere starts the count again
      {1201, 0, 1, 1},
  };
  for (const Call &c : calls) {
    g_now = c.now;
    EXPECT_EQ(kvo_platform_ticready(c.restart), c.ready) << "at " << c.now;
    EXPECT_EQ(kvo_tics, c.tics) << "at " << c.now;
  }
}

TEST_F(TicClockTest, ANeverStartedClockStartsAtTheFirstCall) {
  kvo_tics = 7;
  EXPECT_EQ(kvo_platform_ticready(0), 1);
  EXPECT_EQ(kvo_tics, 0);
  EXPECT_EQ(ts_next, 1000u);
}

TEST_F(TicClockTest, ABacklogIsWorkedOffOneTicPerCallAndNeverSkipped) {
  kvo_platform_ticready(1);
  g_now = 1100;  // 100 ms without a call: due at 1000, 1025, 1050, 1075
  int ready = 0;
  for (int i = 0; i < 10; i++) ready += kvo_platform_ticready(0);
  EXPECT_EQ(ready, 4);
  EXPECT_EQ(kvo_tics, 4);
  EXPECT_EQ(ts_next, 1100u);  // moved by whole tics, not to now + one tic
}

TEST_F(TicClockTest, KeepsItsRateWhileFramesAreShorterThanATic) {
  kvo_platform_ticready(1);
  int ready = 0;
  for (g_now = 1010; g_now <= 2000; g_now += 10) ready += kvo_platform_ticready(0);
  EXPECT_EQ(ready, 40);  // 40 a second, and some frames without a tic
}

TEST_F(TicClockTest, TheTicSizeIsReadAtEveryTic) {
  kvo_platform_ticready(1);
  g_now = 1001;
  ASSERT_EQ(kvo_platform_ticready(0), 1);  // next due after 1025
  kvo_ticsize = 10;
  g_now = 1026;
  ASSERT_EQ(kvo_platform_ticready(0), 1);  // next due after 1035
  g_now = 1035;
  EXPECT_EQ(kvo_platform_ticready(0), 0);
  g_now = 1036;
  EXPECT_EQ(kvo_platform_ticready(0), 1);
}

// A hold (a paused show) runs no tic and owes none on its release: the
// tics go on at the phase they had, shifted by the time held.
TEST_F(TicClockTest, AHeldClockRunsNoTicAndOwesNoneWhenReleased) {
  kvo_platform_ticready(1);  // restart at 1000
  g_now = 1001;
  ASSERT_EQ(kvo_platform_ticready(0), 1);  // tic 1; the next is due after 1025
  g_now = 1010;
  kvo_platform_hold_tics(1);
  EXPECT_EQ(kvo_platform_tics_held(), 1);
  for (g_now = 1010; g_now < 5000; g_now += 7) ASSERT_EQ(kvo_platform_ticready(0), 0);
  g_now = 5010;
  kvo_platform_hold_tics(1);  // a second hold changes nothing
  g_now = 6010;
  kvo_platform_hold_tics(0);  // 5000 ms held: the next tic is due after 6025
  EXPECT_EQ(kvo_platform_tics_held(), 0);
  EXPECT_EQ(kvo_tics, 1);
  g_now = 6025;
  EXPECT_EQ(kvo_platform_ticready(0), 0);
  g_now = 6026;
  EXPECT_EQ(kvo_platform_ticready(0), 1);
  EXPECT_EQ(kvo_tics, 2);
  g_now = 6026;
  EXPECT_EQ(kvo_platform_ticready(0), 0);  // no backlog of the time held
  kvo_platform_hold_tics(0);  // releasing a clock not held changes nothing
  g_now = 6051;
  EXPECT_EQ(kvo_platform_ticready(0), 1);
}

TEST(TicClockSourceTest, TheClockIsMonotonicNotTheWallClock) {
  kvo_platform_set_clock(nullptr);
  struct timespec mono, wall;
  clock_gettime(CLOCK_MONOTONIC, &mono);
  clock_gettime(CLOCK_REALTIME, &wall);
  const uint64_t now = kvo_platform_now_ms();
  const uint64_t mono_ms = (uint64_t)mono.tv_sec * 1000 + (uint64_t)mono.tv_nsec / 1000000;
  const uint64_t wall_ms = (uint64_t)wall.tv_sec * 1000 + (uint64_t)wall.tv_nsec / 1000000;
  ASSERT_GT(wall_ms - mono_ms, 10000u) << "the clocks are too close to tell apart";
  EXPECT_GE(now, mono_ms);
  EXPECT_LE(now, mono_ms + (uint64_t)kvo_test::HangMs(1000));
}

}  // namespace

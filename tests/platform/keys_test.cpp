// The queue of keys pressed: oldest first, bounded, and empty once taken.
#include <gtest/gtest.h>

#include "kvolib.h"

namespace {

void Drain() {
  while (kvo_platform_next_key() != KVO_KEY_NONE) {
  }
}

TEST(KeysTest, KeysComeOutInTheOrderPressedThenNone) {
  Drain();
  EXPECT_EQ(kvo_platform_next_key(), KVO_KEY_NONE);
  kvo_platform_key_pressed(KVO_KEY_RIGHT);
  kvo_platform_key_pressed(' ');
  kvo_platform_key_pressed(KVO_KEY_NONE);  // not a key: not queued
  kvo_platform_key_pressed('r');
  EXPECT_EQ(kvo_platform_next_key(), KVO_KEY_RIGHT);
  EXPECT_EQ(kvo_platform_next_key(), ' ');
  EXPECT_EQ(kvo_platform_next_key(), 'r');
  EXPECT_EQ(kvo_platform_next_key(), KVO_KEY_NONE);
}

// A flood of presses nobody takes keeps the 32 oldest; the queue then
// works on as before, also across its wrap.
TEST(KeysTest, AFullQueueKeepsTheOldestAndDropsTheRest) {
  Drain();
  for (int i = 0; i < 40; i++) kvo_platform_key_pressed('a' + i % 26);
  for (int i = 0; i < 32; i++) ASSERT_EQ(kvo_platform_next_key(), 'a' + i % 26) << i;
  EXPECT_EQ(kvo_platform_next_key(), KVO_KEY_NONE);
  for (int round = 0; round < 50; round++) {
    kvo_platform_key_pressed(KVO_KEY_LEFT);
    kvo_platform_key_pressed(KVO_KEY_UP);
    ASSERT_EQ(kvo_platform_next_key(), KVO_KEY_LEFT);
    ASSERT_EQ(kvo_platform_next_key(), KVO_KEY_UP);
  }
  EXPECT_EQ(kvo_platform_next_key(), KVO_KEY_NONE);
}

}  // namespace

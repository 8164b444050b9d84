// The queue of keys pressed: oldest first, bounded, and empty once taken;
// and the state of each key, held now, pressed and released in this tic.
#include <vector>

#include <gtest/gtest.h>

#include "kvolib.h"
#include "kvolib_hooks.h"
#include "platform_keys.h"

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

// ---- the key state ----

namespace {

uint64_t g_key_now;
uint64_t KeyNow() { return g_key_now; }

// One step of a case: a key going down or up, the keyboard's focus lost, or
// a tic of the clock.
struct Step {
  char what;  // 'd' down, 'u' up, 'f' focus lost, 't' tic, 'r' the clock restarted
  int key;
};

struct StateCase {
  const char *name;
  std::vector<Step> steps;
  int key;
  int down, pressed, released;  // after the steps
};

const int L = KVO_KEY_LEFT;
const std::vector<StateCase> kStates = {
    {"HeldBeforeAnyTicButNotYetPressed", {{'d', L}}, L, 1, 0, 0},
    {"APressIsThisTicsOnly", {{'d', L}, {'t', 0}}, L, 1, 1, 0},
    {"TheNextTicHasNoPressForAKeyStillHeld", {{'d', L}, {'t', 0}, {'t', 0}}, L, 1, 0, 0},
    {"ATapBetweenTwoTicsIsPressedAndReleased", {{'d', L}, {'u', L}, {'t', 0}}, L, 0, 1, 1},
    {"AutorepeatWhileHeldIsNoNewPress", {{'d', L}, {'t', 0}, {'d', L}, {'d', L}, {'t', 0}}, L, 1, 0, 0},
    {"AReleaseIsThisTicsOnly", {{'d', L}, {'t', 0}, {'u', L}, {'t', 0}}, L, 0, 0, 1},
    {"AReleaseIsGoneATicLater", {{'d', L}, {'t', 0}, {'u', L}, {'t', 0}, {'t', 0}}, L, 0, 0, 0},
    {"AnUpWithoutADownIsNothing", {{'u', L}, {'t', 0}}, L, 0, 0, 0},
    {"PressedAgainAfterARelease", {{'d', L}, {'t', 0}, {'u', L}, {'d', L}, {'t', 0}}, L, 1, 1, 1},
    {"LosingTheFocusLetsEveryKeyGo", {{'d', L}, {'d', 'x'}, {'t', 0}, {'f', 0}, {'t', 0}}, 'x', 0, 0, 1},
    {"OtherKeysAreTheirOwn", {{'d', L}, {'t', 0}}, KVO_KEY_RIGHT, 0, 0, 0},
    {"ACharacterKey", {{'d', ' '}, {'t', 0}}, ' ', 1, 1, 0},
    {"TheLastCode", {{'d', KVO_KEY_ALT}, {'t', 0}}, KVO_KEY_ALT, 1, 1, 0},
    // The runtime restarts the clock after start-up: no update follows that.
    {"APressBeforeARestartIsTheFirstTicsAfterIt", {{'d', L}, {'r', 0}, {'t', 0}}, L, 1, 1, 0},
    {"NotAKeyIsIgnored", {{'d', 0x7f}, {'d', 0x200}, {'d', -5}, {'t', 0}}, 0x7f, 0, 0, 0},
};

class KeyStateTest : public ::testing::TestWithParam<StateCase> {
 protected:
  void SetUp() override {
    kvo_platform_set_clock(KeyNow);
    g_key_now = 1000;
    ts_next = 0;
    kvo_platform_keys_release_all();
    Tic();
    Tic();
    Drain();
  }
  void TearDown() override { kvo_platform_set_clock(nullptr); }
  void Tic() {
    g_key_now += 30;
    ASSERT_EQ(kvo_platform_ticready(0), 1);
  }
};

TEST_P(KeyStateTest, DownNowPressedAndReleasedThisTic) {
  const StateCase &c = GetParam();
  for (const Step &s : c.steps) {
    if (s.what == 'd') kvo_platform_key_changed(s.key, 1);
    if (s.what == 'u') kvo_platform_key_changed(s.key, 0);
    if (s.what == 'f') kvo_platform_keys_release_all();
    if (s.what == 't') Tic();
    if (s.what == 'r') {
      ASSERT_EQ(kvo_platform_ticready(1), 1);
    }
  }
  EXPECT_EQ(kvo_key_down(c.key), c.down);
  EXPECT_EQ(kvo_key_pressed(c.key), c.pressed);
  EXPECT_EQ(kvo_key_released(c.key), c.released);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyStateTest, ::testing::ValuesIn(kStates),
                         [](const ::testing::TestParamInfo<StateCase> &i) { return i.param.name; });

// The queue keeps every press, autorepeats too; releases are not queued.
TEST_F(KeyStateTest, TheQueueTakesEveryDownAndNoUp) {
  kvo_platform_key_changed(KVO_KEY_UP, 1);
  kvo_platform_key_changed(KVO_KEY_UP, 1);
  kvo_platform_key_changed(KVO_KEY_UP, 0);
  kvo_platform_key_changed('q', 1);
  EXPECT_EQ(kvo_platform_next_key(), KVO_KEY_UP);
  EXPECT_EQ(kvo_platform_next_key(), KVO_KEY_UP);
  EXPECT_EQ(kvo_platform_next_key(), 'q');
  EXPECT_EQ(kvo_platform_next_key(), KVO_KEY_NONE);
}

// A press only into the queue (kvo_platform_key_pressed) is no key held.
TEST_F(KeyStateTest, AQueuedPressAloneIsNotState) {
  kvo_platform_key_pressed('z');
  Tic();
  EXPECT_EQ(kvo_key_down('z'), 0);
  EXPECT_EQ(kvo_key_pressed('z'), 0);
}

}  // namespace

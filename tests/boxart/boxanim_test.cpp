// Box animation: the generator, spin, jitter and pulse.
#include <gtest/gtest.h>

#include <set>

#include "fixtures.h"

namespace {

// Checks the per-step animation, spinboxes(), and its number generator against exact values. A
// test of the step puts sprites in the pool through add(), which writes the animation data to the
// same index in extra, then calls spinboxes() and reads position, scale and rotation back. The
// pools, rseed and kvo_tics are globals, so SetUp has to restore them before each test. An rseed
// still at 12345 after a step shows that no number was drawn.
class BoxAnim : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_pools({"a.png"});
    rseed = 12345;
    kvo_tics = 0;
  }
  kvo_sprite_t *add(int x, int y, extra_t e) {
    kvo_sprite_t *s = kvo_sprite_create();
    s->x1 = x;
    s->y1 = y;
    s->scale = 1.0f;
    s->rotation = 0.0f;
    extra[s - kvo_sprite] = e;
    return s;
  }
};

extra_t jitter(int hx, int hy) { return make_extra(0, BOXANIM_JITTER, 0, 0, hx, hy, 0, 0); }
extra_t pulse(float base, int timing) { return make_extra(0, BOXANIM_PULSE, 0, 0, 0, 0, base, timing); }

// The number returned is also the new state: the old one times 125, modulo 2796203. So 1543125 *
// 125 = 192890625, less 68 * 2796203, leaves 2748821.
TEST_F(BoxAnim, RandomIntIsTheMultiplicativeSequence) {
  EXPECT_EQ(randomint(), 1543125u);
  EXPECT_EQ(randomint(), 2748821u);
  EXPECT_EQ(randomint(), 2465859u);
  // The largest state: 2796202 * 125 needs all 32 bits and is reduced exactly.
  rseed = 2796202;
  // 2796202 is -1 modulo 2796203, so the next number is -125, that is 2796078.
  EXPECT_EQ(randomint(), 2796203u - 125u);
  EXPECT_EQ(rseed, 2796203u - 125u);
}

TEST_F(BoxAnim, NoSpritesMeansNoChangeAndNoNumberDrawn) {
  kvo_sprite[0].rotation = 5;
  extra[0] = jitter(100, 200);
  extra[0].delta_rot = 3;
  spinboxes();
  EXPECT_EQ(rseed, 12345u);
  EXPECT_EQ(kvo_sprite[0].rotation, 5.0f);
}

// The offset is -4 plus the number modulo 10: 1543125 gives 5 and x = 100 - 4 + 5 = 101; 2748821
// gives 1 and y = 197.
TEST_F(BoxAnim, FirstJitterAfterStartLandsAt101_197) {
  kvo_sprite_t *s = add(0, 0, jitter(100, 200));
  spinboxes();
  EXPECT_EQ(s->x1, 101);
  EXPECT_EQ(s->y1, 197);
  EXPECT_EQ(rseed, 2748821u);  // two numbers for the one jittering sprite
}

TEST_F(BoxAnim, JitterStaysWithinItsTenValuesAndReplacesThePosition) {
  kvo_sprite_t *s = add(100, 200, jitter(100, 200));
  std::set<int> xs, ys;
  // Offsets run from -4 to 5 around home. Were they added to the last position instead, the sprite
  // would drift out of these ten values.
  for (int t = 0; t < 2000; t++) {
    spinboxes();
    xs.insert(s->x1);
    ys.insert(s->y1);
  }
  EXPECT_EQ(xs.size(), 10u);
  EXPECT_EQ(*xs.begin(), 96);
  EXPECT_EQ(*xs.rbegin(), 105);
  EXPECT_EQ(*ys.begin(), 196);
  EXPECT_EQ(*ys.rbegin(), 205);
}

// The middle sprite has no jitter and must use up no number, so c gets the third and the fourth.
TEST_F(BoxAnim, JitterDrawsXThenYInIndexOrder) {
  kvo_sprite_t *a = add(0, 0, jitter(0, 0));
  add(0, 0, make_extra(0, BOXANIM_NONE, 0, 0, 0, 0, 0, 0));
  kvo_sprite_t *c = add(0, 0, jitter(1000, 1000));
  spinboxes();
  EXPECT_EQ(a->x1, -4 + 1543125 % 10);
  EXPECT_EQ(a->y1, -4 + 2748821 % 10);
  EXPECT_EQ(c->x1, 996 + 2465859 % 10);
  rseed = 2465859;
  const unsigned next = randomint();
  EXPECT_EQ(c->y1, 996 + (int)(next % 10));
}

struct PulseCase {
  int timing, tics;
  float base, scale;
};

// The scale is base + |r - 25| / 50, with r = (timing + tics) % 50 taking the sign of the sum. For
// -49 that adds 74 / 50 = 1.48, where sums from zero up add at most 0.5.
TEST_F(BoxAnim, PulseIsATriangleWaveWithASignedRemainder) {
  const PulseCase cases[] = {
      {0, 0, 1.0f, 1.5f},    {0, 25, 1.0f, 1.0f},  {0, 50, 1.0f, 1.5f},  {0, 13, 1.0f, 1.24f},
      {0, 37, 1.0f, 1.24f},  {25, 0, 1.0f, 1.0f},  {25, 25, 1.0f, 1.5f}, {0, 0, 0.25f, 0.75f},
      {-10, 0, 1.0f, 1.7f},  {0, -10, 2.0f, 2.7f}, {-60, 0, 1.0f, 1.7f}, {-49, 0, 1.0f, 2.48f},
      {-50, 0, 1.0f, 1.5f},
  };
  for (const PulseCase &c : cases) {
    SCOPED_TRACE(::testing::Message() << "timing " << c.timing << " tics " << c.tics);
    kvo_sprites = 0;
    kvo_sprite_t *s = add(3, 4, pulse(c.base, c.timing));
    kvo_tics = c.tics;
    spinboxes();
    EXPECT_FLOAT_EQ(s->scale, c.scale);
    EXPECT_EQ(s->x1, 3);  // pulse does not move
    EXPECT_EQ(s->y1, 4);
  }
  EXPECT_EQ(rseed, 12345u);
}

TEST_F(BoxAnim, PulseNearTheIntLimitsStaysDefined) {
  kvo_sprite_t *s = add(0, 0, pulse(1.0f, INT32_MAX));
  kvo_tics = INT32_MAX;
  spinboxes();  // the sum wraps; UBSan would flag a signed overflow
  EXPECT_GE(s->scale, 1.0f);
  EXPECT_LE(s->scale, 2.0f);
}

TEST_F(BoxAnim, SpinAddsDeltaToEverySlotBelowTheCount) {
  kvo_sprite_t *a = add(0, 0, make_extra(-3, BOXANIM_NONE, 0, 0, 0, 0, 0, 0));
  kvo_sprite_t *b = add(7, 8, make_extra(90, 7, 0, 0, 50, 50, 3.0f, 0));  // unknown mode
  b->used = 0;
  b->visible = 0;
  // Filled by hand without raising the count, so a pass that ran one slot too far would show in
  // this slot and in rseed.
  kvo_sprite[2] = kvo_sprite[0];
  extra[2] = make_extra(11, BOXANIM_JITTER, 0, 0, 1, 1, 0, 0);  // beyond the count
  for (int t = 0; t < 4; t++) spinboxes();
  EXPECT_EQ(a->rotation, -12.0f);
  EXPECT_EQ(b->rotation, 360.0f);  // never wrapped
  EXPECT_EQ(b->x1, 7);             // mode 7 only spins
  EXPECT_EQ(b->y1, 8);
  EXPECT_EQ(b->scale, 1.0f);
  EXPECT_EQ(kvo_sprite[2].rotation, 0.0f);
  EXPECT_EQ(kvo_sprite[2].x1, 0);
  EXPECT_EQ(rseed, 12345u);
}

TEST_F(BoxAnim, CursorSlotSpinsButNeitherMovesNorPulses) {
  ASSERT_EQ(cursorsprite, &kvo_sprite[KVO_MAX_SPRITES - 1]);
  for (extra_t e : {jitter(100, 100), pulse(2.0f, 0)}) {
    // The count now takes in the cursor slot. The other slots have zeroed extras and draw nothing,
    // so rseed tells about this slot alone.
    kvo_sprites = KVO_MAX_SPRITES;
    rseed = 12345;
    kvo_sprite_t *c = cursorsprite;
    c->x1 = 10;
    c->y1 = 20;
    c->scale = 1.0f;
    c->rotation = 0.0f;
    e.delta_rot = 3;
    extra[KVO_MAX_SPRITES - 1] = e;
    spinboxes();
    EXPECT_EQ(c->rotation, 3.0f);
    EXPECT_EQ(c->x1, 10);
    EXPECT_EQ(c->y1, 20);
    EXPECT_EQ(c->scale, 1.0f);
    EXPECT_EQ(rseed, 12345u);  // no number drawn for it
  }
}

TEST_F(BoxAnim, ExtraResetZeroesTheWholeTable) {
  for (int i = 0; i < KVO_MAX_SPRITES; i++) extra[i] = jitter(i, i);
  extrareset();
  const extra_t zero = make_extra(0, 0, 0, 0, 0, 0, 0.0f, 0);
  for (int i = 0; i < KVO_MAX_SPRITES; i++) ASSERT_TRUE(same_extra(extra[i], zero)) << i;
}

}  // namespace

// The fixed-size pools and the event queue.
#include <string.h>

#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "kvolib.h"

namespace {

// The pools are globals shared by all tests in the program, so the fixtures call this both before
// and after each test. It also switches the reuse of sprite slots off.
void EmptyPools() {
  memset(kvo_frame, 0, sizeof kvo_frame);
  memset(kvo_frameset, 0, sizeof kvo_frameset);
  memset(kvo_sprite, 0, sizeof kvo_sprite);
  memset(kvo_event, 0, sizeof kvo_event);
  kvo_frames = kvo_framesets = kvo_sprites = 0;
  kvo_reuse_sprites = 0;
  // The queue's positions are not among the globals cleared above. Reading until null is what
  // makes the next add start at slot 0 again, as the queue scripts below show.
  while (kvo_event_get()) {
  }
}

// One slot-taking operation seen uniformly: take() gives an index or -1.
struct Pool {
  const char *name;
  uint32_t capacity;
  // True when take() looks for a free slot below the count before it uses the one at the count.
  bool fills_holes;
  int reuse_sprites;
  std::function<int()> take;
  uint32_t *count;
  // Gives a reference, so that a test can free a slot by writing 0 to it.
  std::function<uint32_t &(uint32_t)> used;
};

// Turns the pointer into an index and null into -1, the form in which frames and framesets report
// their result.
int TakeSprite() {
  kvo_sprite_t *s = kvo_sprite_create();
  return s ? (int)(s - kvo_sprite) : -1;
}

// The sprite pool is listed twice because kvo_reuse_sprites switches the same array between
// appending and filling holes.
const Pool kPools[] = {
    {"sprite", KVO_MAX_SPRITES, false, 0, TakeSprite, &kvo_sprites,
     [](uint32_t i) -> uint32_t & { return kvo_sprite[i].used; }},
    {"sprite_reusing", KVO_MAX_SPRITES, true, 1, TakeSprite, &kvo_sprites,
     [](uint32_t i) -> uint32_t & { return kvo_sprite[i].used; }},
    {"frame", KVO_MAX_FRAMES, true, 0, kvo_frame_create, &kvo_frames,
     [](uint32_t i) -> uint32_t & { return kvo_frame[i].used; }},
    {"frameset", KVO_MAX_FRAMESETS, true, 0, kvo_frameset_create, &kvo_framesets,
     [](uint32_t i) -> uint32_t & { return reinterpret_cast<uint32_t &>(kvo_frameset[i].used); }},
};

class PoolTest : public ::testing::TestWithParam<Pool> {
 protected:
  void SetUp() override {
    EmptyPools();
    // This must follow EmptyPools, which sets it to 0.
    kvo_reuse_sprites = GetParam().reuse_sprites;
  }
  void TearDown() override { EmptyPools(); }
  void TakeMany(uint32_t n) {
    // Expects slots 0 to n - 1 in order, so it works only on an empty pool.
    for (uint32_t i = 0; i < n; i++) ASSERT_EQ(GetParam().take(), (int)i);
  }
};

TEST_P(PoolTest, FillsInOrderThenRefusesWithoutChangingTheCount) {
  const Pool &p = GetParam();
  TakeMany(p.capacity);
  EXPECT_EQ(*p.count, p.capacity);
  EXPECT_EQ(p.used(p.capacity - 1), 1u);
  EXPECT_EQ(p.take(), -1);
  EXPECT_EQ(*p.count, p.capacity);
}

TEST_P(PoolTest, AFreedSlotIsRefilledOnlyWhenThePoolLooksForHoles) {
  const Pool &p = GetParam();
  TakeMany(10);
  p.used(3) = 0;
  // With slot 3 freed among ten, a pool that fills holes returns 3 and its count stays 10. An
  // appending pool returns 10, its count becomes 11 and slot 3 stays free.
  EXPECT_EQ(p.take(), p.fills_holes ? 3 : 10);
  EXPECT_EQ(*p.count, p.fills_holes ? 10u : 11u);
  EXPECT_EQ(p.used(3), p.fills_holes ? 1u : 0u);
  p.used(0) = 0;
  // Read before the take, which raises the count; for an appending pool the count is the index
  // handed out next, here 11.
  const int next = (int)*p.count;
  EXPECT_EQ(p.take(), p.fills_holes ? 0 : next);
}

TEST_P(PoolTest, AFullPoolStillFillsAHole) {
  const Pool &p = GetParam();
  TakeMany(p.capacity);
  p.used(7) = 0;
  // An appending pool refuses although slot 7 is free, because the count alone tells it that it is
  // full.
  EXPECT_EQ(p.take(), p.fills_holes ? 7 : -1);
  EXPECT_EQ(*p.count, p.capacity);
}

TEST_P(PoolTest, ALoweredCountHandsOutTheSlotAtTheCountWithoutTestingIt) {
  const Pool &p = GetParam();
  TakeMany(3);
  *p.count = 0;  // as the scene switch does
  // Slot 0 is still marked as used, yet the next take returns it: lowering the count is enough to
  // give slots out again.
  EXPECT_EQ(p.used(0), 1u);
  EXPECT_EQ(p.take(), 0);
  EXPECT_EQ(*p.count, 1u);
}

INSTANTIATE_TEST_SUITE_P(Pools, PoolTest, ::testing::ValuesIn(kPools),
                         [](const ::testing::TestParamInfo<Pool> &i) { return i.param.name; });

class SpritePoolTest : public ::testing::Test {
 protected:
  void SetUp() override { EmptyPools(); }
  void TearDown() override { EmptyPools(); }
};

TEST_F(SpritePoolTest, TheLastSlotIsTheCursorSlotAndThenThePoolIsFull) {
  // Setting the count stands in for 4999 takes, which works because the slot at the count is
  // handed out without a look at the earlier ones.
  kvo_sprites = KVO_MAX_SPRITES - 1;
  // The plain numbers pin the pool's size, so a changed KVO_MAX_SPRITES fails here.
  EXPECT_EQ(kvo_sprite_create(), &kvo_sprite[4999]);
  EXPECT_EQ(kvo_sprites, 5000u);
  EXPECT_EQ(kvo_sprite_create(), nullptr);
  EXPECT_EQ(kvo_sprites, 5000u);
}

TEST_F(SpritePoolTest, TakingASlotKeepsTheEarlierOccupantsFields) {
  kvo_sprite_t *first = kvo_sprite_create();
  ASSERT_NE(first, nullptr);
  first->visible = 1;
  first->x1 = -12;
  first->y1 = 345;
  first->frame = 17;
  first->scale = 2.5f;
  first->rotation = 90.0f;
  kvo_sprites = 0;
  kvo_sprite_t *again = kvo_sprite_create();
  ASSERT_EQ(again, first);
  // Code that takes a sprite must set each of these fields itself, as the values of the previous
  // user are still there.
  EXPECT_EQ(again->visible, 1u);
  EXPECT_EQ(again->x1, -12);
  EXPECT_EQ(again->y1, 345);
  EXPECT_EQ(again->frame, 17u);
  EXPECT_EQ(again->scale, 2.5f);
  EXPECT_EQ(again->rotation, 90.0f);
}

TEST_F(SpritePoolTest, RemoveClearsUsedOnlyAndNeverLowersTheCount) {
  for (int i = 0; i < 10; i++) ASSERT_NE(kvo_sprite_create(), nullptr);
  kvo_sprite[9].x1 = 77;
  EXPECT_EQ(kvo_sprite_remove(9), 0);
  EXPECT_EQ(kvo_sprite[9].used, 0u);
  EXPECT_EQ(kvo_sprite[9].x1, 77);
  EXPECT_EQ(kvo_sprites, 10u);
  // Slot 9 was just freed, but reuse is off, so the sprite goes to the slot at the count.
  EXPECT_EQ(kvo_sprite_create(), &kvo_sprite[10]);
}

// The event queue as scripts: "A3" adds and expects record 3, "A-" expects
// null; "G3" / "G-" likewise for reading; "A0-49" is fifty adds 0..49.
struct QueueScript {
  const char *name;
  const char *steps;
};

// The capacity counts adds since the queue was last found empty, not unread events: after fifty
// adds and 49 reads another add is still refused. Reading the last event does not start the queue
// over; the read that returns null does, and the next add gets slot 0.
const QueueScript kQueueScripts[] = {
    {"FiftyFitTheNextIsRefusedReadInOrderThenEmpty", "A0-49 A- G0-49 G- A0 G0 G-"},
    {"UnreadEventsStillCountTowardsTheCapacity", "A0-49 G0-48 A- G49 G- A0"},
    {"AnAddWhileUnreadRemainIsReadAfterThem", "A0 A1 G0 A2 G1 G2 G- A0"},
    {"ReadingAnEmptyQueueKeepsItEmpty", "G- G- A0 G0 G- A0"},
};

class EventQueueTest : public ::testing::TestWithParam<QueueScript> {
 protected:
  void SetUp() override { EmptyPools(); }
  void TearDown() override { EmptyPools(); }
};

TEST_P(EventQueueTest, Script) {
  std::stringstream steps(GetParam().steps);
  for (std::string step; steps >> step;) {
    const bool add = step[0] == 'A';
    int from = -1, to = -1;
    // For a step such as A- both bounds stay -1, so the loop below runs once with i = -1 and
    // expects null. For A0-49 the dash is at position 2 and the bounds become 0 and 49.
    if (step[1] != '-') {
      size_t dash = step.find('-', 1);
      from = std::stoi(step.substr(1));
      to = dash == std::string::npos ? from : std::stoi(step.substr(dash + 1));
    }
    for (int i = from; i <= to; i++) {
      kvo_event_t *e = add ? kvo_event_add() : kvo_event_get();
      if (i < 0) {
        ASSERT_EQ(e, nullptr) << "step " << step;
        break;
      }
      ASSERT_EQ(e, &kvo_event[i]) << "step " << step << " at " << i;
      if (add) e->buttoncode = (uint32_t)i;  // read back in order below
      else
        EXPECT_EQ(e->buttoncode, (uint32_t)i);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Queue, EventQueueTest, ::testing::ValuesIn(kQueueScripts),
                         [](const ::testing::TestParamInfo<QueueScript> &i) { return i.param.name; });

}  // namespace

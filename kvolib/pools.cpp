// The four fixed-size pools and the event queue.
#include "kvolib.h"

kvo_frame_t kvo_frame[KVO_MAX_FRAMES];
uint32_t kvo_frames;
kvo_frameset_t kvo_frameset[KVO_MAX_FRAMESETS];
uint32_t kvo_framesets;
kvo_sprite_t kvo_sprite[KVO_MAX_SPRITES];
uint32_t kvo_sprites;
kvo_event_t kvo_event[KVO_MAX_EVENTS];
uint32_t kvo_events;
int32_t kvo_reuse_sprites;
static uint32_t kvo_nextevent;

// Takes a slot: a hole below the count when asked to look for one, else the
// slot at the count. Only `used` is written; -1 when the pool is full.
template <typename T>
static int take_slot(T *pool, uint32_t &count, uint32_t capacity, bool look_for_hole) {
  if (look_for_hole) {
    for (uint32_t i = 0; i < count; i++) {
      if (pool[i].used == 0) {
        pool[i].used = 1;
        return (int)i;
      }
    }
  }
  if (count < capacity) {
    pool[count].used = 1;
    return (int)count++;
  }
  return -1;
}

kvo_sprite_t *kvo_sprite_create(void) {
  int i = take_slot(kvo_sprite, kvo_sprites, KVO_MAX_SPRITES, kvo_reuse_sprites != 0);
  return i < 0 ? nullptr : &kvo_sprite[i];
}

int kvo_sprite_remove(uint32_t i) {
  if (i < KVO_MAX_SPRITES) kvo_sprite[i].used = 0;
  return 0;
}

int kvo_frame_create(void) { return take_slot(kvo_frame, kvo_frames, KVO_MAX_FRAMES, true); }

int kvo_frameset_create(void) {
  return take_slot(kvo_frameset, kvo_framesets, KVO_MAX_FRAMESETS, true);
}

kvo_event_t *kvo_event_add(void) {
  if (kvo_events < KVO_MAX_EVENTS) return &kvo_event[kvo_events++];
  return nullptr;
}

kvo_event_t *kvo_event_get(void) {
  if (kvo_nextevent < kvo_events) return &kvo_event[kvo_nextevent++];
  kvo_nextevent = 0;
  kvo_events = 0;
  return nullptr;
}

// Box animation: spin, jitter and pulse, driven by the table extra.
#include "boxanim.h"

#include <string.h>

extra_t extra[KVO_MAX_SPRITES];
uint32_t rseed = 12345;
kvo_sprite_t *cursorsprite = &kvo_sprite[KVO_MAX_SPRITES - 1];

void extrareset(void) { memset(extra, 0, sizeof(extra)); }

unsigned int randomint(void) {
  rseed = (rseed * 125u) % 2796203u;
  return rseed;
}

// The count as a safe loop bound: never beyond the pool.
static uint32_t sprite_count(void) {
  return kvo_sprites < KVO_MAX_SPRITES ? kvo_sprites : KVO_MAX_SPRITES;
}

// home - 4 + (r mod 10) in wrapping 32-bit arithmetic, so no home overflows.
static int32_t jittered(int32_t home) {
  return (int32_t)((uint32_t)home - 4u + randomint() % 10u);
}

void spinboxes(void) {
  const uint32_t n = sprite_count();
  if (n == 0) return;

  for (uint32_t i = 0; i < n; i++) kvo_sprite[i].rotation += (float)extra[i].delta_rot;

  for (uint32_t i = 0; i < sprite_count(); i++) {
    kvo_sprite_t *s = &kvo_sprite[i];
    const extra_t *e = &extra[i];
    if (s == cursorsprite) continue;
    if (e->animationmode == BOXANIM_JITTER) {
      s->x1 = jittered(e->x1);
      s->y1 = jittered(e->y1);
    } else if (e->animationmode == BOXANIM_PULSE) {
      // Signed remainder: a negative phase gives a negative p and a k above 25.
      const int32_t sum = (int32_t)((uint32_t)e->timing + (uint32_t)kvo_tics);
      const int32_t p = sum % 50;
      const int32_t k = p < 25 ? 25 - p : p - 25;
      s->scale = (float)((double)e->scale1 + (double)k * 0.02);
    }
  }
}

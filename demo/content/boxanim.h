// Box animation: one animation record per sprite slot, applied once per tic.
// The record at extra[i] belongs to the sprite in kvo_sprite[i]. Part of
// kvodemo_content (see demotileset.h).
#ifndef DEMO_BOXANIM_H
#define DEMO_BOXANIM_H

#include <stdint.h>

#include "kvolib.h"

// Animation modes of extra_t::animationmode; any other value behaves as none.
#define BOXANIM_NONE 0
#define BOXANIM_JITTER 1
#define BOXANIM_PULSE 2

// Eight 32-bit fields, in the order and encoding of the box-art file.
typedef struct extra_t {
  int delta_rot;      // degrees added to the rotation every tic, in any mode
  int animationmode;  // BOXANIM_NONE, BOXANIM_JITTER or BOXANIM_PULSE
  int extra1;         // carried with the file; nothing reads it
  int extra2;         // carried with the file; nothing reads it
  int x1, y1;         // jitter: home position
  float scale1;       // pulse: smallest scale (largest is scale1 + 0.5)
  int timing;         // pulse: phase offset in tics
} extra_t;

static_assert(sizeof(extra_t) == 32, "extra_t is eight 32-bit fields");

extern extra_t extra[KVO_MAX_SPRITES];
// State of randomint; 12345 at start and never reset.
extern uint32_t rseed;
// The pool's last slot; never jittered or pulsed (it still spins).
extern kvo_sprite_t *cursorsprite;

// Zeroes the whole animation table.
void extrareset(void);
// Next number of the multiplicative sequence rseed = rseed * 125 mod 2796203.
unsigned int randomint(void);
// One tic of animation for the sprites below kvo_sprites.
void spinboxes(void);

#endif

/*
 * Sets kvolib's global pools directly, without a window or a PNG decode; resetting comes first,
 * since loading the frames leaves the sprites alone.
 */
#include "fuzz_support.h"

#include <string.h>

#include "demotileset.h"
#include "kvolib.h"

// The window title the window layers read; the targets have no application.
const char *kvo_application_title = "kvo fuzz";

void fuzz_reset_pools(void) {
  memset(kvo_frame, 0, sizeof kvo_frame);
  memset(kvo_frameset, 0, sizeof kvo_frameset);
  memset(kvo_sprite, 0, sizeof kvo_sprite);
  kvo_frames = 0;
  kvo_framesets = 0;
  kvo_sprites = 0;
}

void fuzz_load_demo_frames(void) {
  memcpy(kvo_frame, demotileset, sizeof demotileset);
  // Ties each row to frameset 0, the single entry filled in below.
  for (int i = 0; i < DEMO_TILESET_ROWS; i++) kvo_frame[i].frameset = 0;
  kvo_frames = DEMO_TILESET_ROWS;
  kvo_frameset[0].used = 1;
  kvo_frameset[0].size = 1024;
  kvo_framesets = 1;
}

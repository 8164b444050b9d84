// Fuzz target: box-art bytes through the reader, then the box animation for
// a few tics and the renderer's buffer build, as a scene would run them. The
// bytes are loaded twice: into an empty pool, and again near its end, where
// the pool fills up part way through.
#include <stddef.h>
#include <stdint.h>

#include "boxanim.h"
#include "boxart.h"
#include "fuzz_support.h"
#include "kvolib.h"

uint32_t kvo_render_build(void);  // the renderer's buffer build (render.cpp)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > BOXART_MAX_FILESIZE) return -1;  // boxart_loadfile reads no more
  static bool ready = false;
  if (!ready) {
    fuzz_reset_pools();
    fuzz_load_demo_frames();
    ready = true;
  }
  kvo_sprites = 0;
  extrareset();
  boxart_load(data, (int)size);
  for (int tic = 0; tic < 8; tic++) {
    spinboxes();
    kvo_tics++;
  }
  kvo_render_build();

  kvo_sprites = KVO_MAX_SPRITES - 7;
  boxart_load(data, (int)size);
  spinboxes();
  kvo_render_build();
  kvo_sprites = 0;
  return 0;
}

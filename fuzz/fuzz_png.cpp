// Fuzz target: PNG bytes into kvo_loadframeset with the demo's 72-row frame
// table, the whole path the atlas takes: LodePNG's decode, the image block,
// the texture upload on a real GL ES 1.1 context (Mesa through the headless
// window layer) and the frame rows. The texture is deleted after each input.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <initializer_list>

#include <GLES/gl.h>

#include "demotileset.h"
#include "fuzz_support.h"
#include "kvolib.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  for (const char *v : {"KVO_OVERSCAN", "KVO_OVERSCANX", "KVO_OVERSCANY", "KVO_WINDOWSIZE", "KVO_RESOLUTION"})
    unsetenv(v);
  setenv("KVO_VIDEO", "headless", 1);
  setenv("KVO_DISPLAYSIZE", "640x360", 1);
  kvo_fixed_width = 640;
  kvo_fixed_height = 360;
  kvo_alphamode = 1;
  kvo_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A size of 0 would mean "read the file": not this path.
  if (size == 0 || size > INT32_MAX) return -1;
  fuzz_reset_pools();
  const int32_t f = kvo_loadframeset("fuzz.png", data, (int32_t)size, demotileset, DEMO_TILESET_ROWS);
  if (kvo_framesets > 0) {
    GLuint tex = kvo_frameset[f].textureid;
    glDeleteTextures(1, &tex);
    if (kvo_frames != DEMO_TILESET_ROWS) abort();  // a load adds its rows whole
  } else if (kvo_frames != 0) {
    abort();  // a failed load adds nothing
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  return 0;
}

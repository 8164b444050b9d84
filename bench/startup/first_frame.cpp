// Start-up pieces for the start-up benchmark, each run as a process of its own:
//   startup_first_frame --egl-only
//       the least a program of the library does before its first frame: the
//       headless window and its GL context, and one buffer swap.
//   startup_first_frame --sprite-frame [--no-warm]
//       the atlas loaded, kvo_render_warm (unless --no-warm), a frame with
//       no sprites, then two frames with sprites: prints the milliseconds of
//       each sprite frame (wall clock, with glFinish), to show whether the
//       first one pays for building llvmpipe's shaders (in a 640 x 360
//       window, so that filling a large one does not hide it).
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <string>

#include <GLES/gl.h>

#include "demotileset.h"
#include "kvolib.h"


static double NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec * 1e-6;
}

static double TimedFrame() {
  const double t0 = NowMs();
  kvo_clear(60, 60, 60, 255);
  kvo_render_to_screen();
  glFinish();
  return NowMs() - t0;
}

int main(int argc, char **argv) {
  const bool egl_only = argc == 2 && !strcmp(argv[1], "--egl-only");
  const bool sprite_frame = argc >= 2 && !strcmp(argv[1], "--sprite-frame");
  const bool warm = !(argc == 3 && !strcmp(argv[2], "--no-warm"));
  if (!egl_only && !(sprite_frame && (argc == 2 || !warm))) {
    fprintf(stderr, "usage: %s --egl-only | --sprite-frame [--no-warm]\n", argv[0]);
    return 2;
  }
  setenv("KVO_VIDEO", "headless", 1);
  if (sprite_frame) setenv("KVO_DISPLAYSIZE", "640x360", 1);  // the frames' own cost, not the fill of a big window
  kvo_fixed_width = 640;
  kvo_fixed_height = 360;
  kvo_alphamode = 1;
  kvo_init();
  if (egl_only) {
    kvo_platform_swapbuffers();
    return 0;
  }
  const std::string atlas = std::string(KVO_RUN_DIR) + "/out.png";
  if (kvo_loadframeset(atlas.c_str(), nullptr, 0, demotileset, DEMO_TILESET_ROWS) != 0) {
    fprintf(stderr, "startup_first_frame: cannot load the atlas %s\n", atlas.c_str());
    return 1;
  }
  if (warm) kvo_render_warm();
  TimedFrame();  // a scene without sprites: no vertices, nothing built
  for (uint32_t i = 0; i < 50; i++) {
    kvo_sprite_t *s = kvo_sprite_create();
    s->visible = 1;
    s->x1 = (int32_t)(i * 12), s->y1 = (int32_t)(i * 6);
    s->frame = i % DEMO_TILESET_ROWS;
    s->scale = 1.0f;
    s->rotation = i % 2 ? 15.0f : 0.0f;
  }
  const double first = TimedFrame();
  const double second = TimedFrame();
  printf("first_sprite_frame_ms=%.3f second_ms=%.3f\n", first, second);
  return 0;
}

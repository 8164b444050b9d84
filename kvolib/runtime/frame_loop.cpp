// The frame loop: mouse, at most one logic tic, the application's draw
// callback, the render. The buffer swap paces it; it never sleeps.
#include <stdlib.h>

#include "kvolib.h"

void kvo_runtime_frame(void) {
  int btn = get_mouse(&dtmp_mousex, &dtmp_mousey);
  if (btn == 1) dtmp_mousedown = 1;
  if (btn == 2) dtmp_mousedown = 2;
  if (btn == 4) dtmp_mousedown = 3;
  if (kvo_platform_ticready(0)) {
    kvo_application_update();
    dtmp_mousedown = 0;
  }
  kvo_clear_letterbox();
  kvo_application_drawframe();
  kvo_render_to_screen();
}

// KVO_FRAMES=N: a positive count of frames after which the program ends.
static long frame_limit(void) {
  const char *v = getenv("KVO_FRAMES");
  if (!v || !*v) return 0;
  char *end = nullptr;
  long n = strtol(v, &end, 10);
  if (*end != '\0' || n <= 0) return -1;
  return n;
}

static int (*frame_hook)(void);

void kvo_runtime_set_frame_hook(int (*hook)(void)) { frame_hook = hook; }

int kvo_runtime_main(void) {
  long limit = frame_limit();
  if (limit < 0) {
    kvo_say("KVO_FRAMES \"%s\" is not a positive number of frames", getenv("KVO_FRAMES"));
    return 2;
  }
  if (kvo_application_title) kvo_platform_set_title(kvo_application_title);
  kvo_application_init();
  kvo_render_warm();  // the driver's shaders built now, not in the first scene with sprites
  kvo_platform_ticready(1);
  for (long frames = 0;;) {
    kvo_runtime_frame();
    if (frame_hook && frame_hook()) return 0;
    if (limit && ++frames >= limit) return 0;
    if (kvo_platform_quit_requested()) return 0;
  }
}

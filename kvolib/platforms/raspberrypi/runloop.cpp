// The frame loop: mouse, at most one logic tic, the application's draw
// callback, the render. The buffer swap paces it; it never sleeps.
#include <GLES/gl.h>
#include <stdio.h>
#include <stdlib.h>

#include "kvolib.h"
#include "window_layer.h"

// Clears the letterbox bars to black before each frame, so they never show
// what an older buffer held. The drawing area itself is the application's.
static void clear_bars(void) {
  if (kvo_fixed_width <= 0) return;
  if (kvo_viewport_width == kvo_screen_width && kvo_viewport_height == kvo_screen_height) return;
  GLfloat previous[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glClearColor(previous[0], previous[1], previous[2], previous[3]);
}

void kvo_platform_frame(void) {
  int btn = get_mouse(&dtmp_mousex, &dtmp_mousey);
  if (btn == 1) dtmp_mousedown = 1;
  if (btn == 2) dtmp_mousedown = 2;
  if (btn == 4) dtmp_mousedown = 3;
  if (kvo_platform_ticready(0)) {
    kvo_application_update();
    dtmp_mousedown = 0;
  }
  clear_bars();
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

void kvo_platform_set_frame_hook(int (*hook)(void)) { frame_hook = hook; }

int kvo_platform_main(void) {
  long limit = frame_limit();
  if (limit < 0) {
    fprintf(stderr, "kvodemo: KVO_FRAMES \"%s\" is not a positive number of frames\n",
            getenv("KVO_FRAMES"));
    return 2;
  }
  kvo_application_init();
  kvo_render_warm();  // the driver's shaders built now, not in the first scene with sprites
  kvo_platform_ticready(1);
  for (long frames = 0;;) {
    kvo_platform_frame();
    if (frame_hook && frame_hook()) return 0;
    if (limit && ++frames >= limit) return 0;
    if (kvo_window && kvo_window->quit_requested && kvo_window->quit_requested()) return 0;
  }
}

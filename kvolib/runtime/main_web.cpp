// The program's entry in a browser: name the program, start the
// application, and once the page says the show may start (a click or a key:
// browsers let a page make sound only after one), run the frame loop on the
// browser's animation frames. The frame is the same as everywhere
// (kvo_runtime_frame: at most one tic by the same clock rule, then the draw
// callback and the render); the browser, not a buffer swap, sets its pace,
// and gives a hidden tab no frames. Escape, or the application's request
// (its song has played out), ends the loop.
#include <emscripten.h>

#include "kvolib.h"

static void animation_frame(void) {
  kvo_runtime_frame();
  // The page may look at each finished frame (its tests do).
  EM_ASM({ if (Module['onFrameDone']) Module['onFrameDone'](); });
  if (kvo_platform_quit_requested() || kvo_runtime_end_requested()) {
    emscripten_cancel_main_loop();
    EM_ASM({ if (Module['onShowEnded']) Module['onShowEnded'](); });
  }
}

static int init_failed;

extern "C" EMSCRIPTEN_KEEPALIVE void kvo_web_start(void) {
  static int started;
  if (started || init_failed) return;
  started = 1;
  kvo_platform_ticready(1);
  emscripten_set_main_loop(animation_frame, 0, 0);
}

int main(int, char **argv) {
  kvo_set_program_name(argv[0]);
  if (kvo_application_title) kvo_platform_set_title(kvo_application_title);
  const int status = kvo_application_init();
  if (status != 0) {  // the show does not start, whatever the page says
    init_failed = 1;
    return status;
  }
  kvo_render_warm();  // the shaders built now, not in the first scene with sprites
  return 0;
}

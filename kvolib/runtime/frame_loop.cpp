// The frame loop: mouse, at most one logic tic, the application's draw
// callback, the render. On a layer whose swap waits for the display, the
// swap paces it; on any other it waits for the next frame of its own clock
// (KVO_HZ, frame_pacer.h). It ends when the application asks for the end,
// the user stops it (Escape, the window closed, a stop signal) or after
// KVO_FRAMES frames, or a callback returns non-zero.
#include <errno.h>
#include <stdlib.h>

#include "frame_pacer.h"
#include "kvolib.h"
#include "kvolib_hooks.h"
#include "stop_signals.h"

void kvo_runtime_frame(void) {
  sigset_t signals;
  kvo_stop_signals_hold(&signals);
  int btn = get_mouse(&dtmp_mousex, &dtmp_mousey);
  if (btn == 1) dtmp_mousedown = 1;
  if (btn == 2) dtmp_mousedown = 2;
  if (btn == 4) dtmp_mousedown = 3;
  if (kvo_platform_ticready(0)) {
    const int status = kvo_application_update();
    if (status != 0) kvo_runtime_request_end(status);
    dtmp_mousedown = 0;
  }
  kvo_clear_letterbox();
  const int status = kvo_application_drawframe();
  if (status != 0) kvo_runtime_request_end(status);
  kvo_stop_signals_release(&signals);
  kvo_render_to_screen();
}

// KVO_FRAMES=N: a positive count of frames after which the program ends;
// one too large to count is malformed, not "no limit".
static long frame_limit(void) {
  const char *v = getenv("KVO_FRAMES");
  if (!v || !*v) return 0;
  char *end = nullptr;
  errno = 0;
  long n = strtol(v, &end, 10);
  if (*end != '\0' || n <= 0 || errno == ERANGE) return -1;
  return n;
}

static int (*frame_hook)(void);
static bool end_requested;
static int end_status;
static bool pacing_allowed = true;

void kvo_runtime_set_frame_hook(int (*hook)(void)) { frame_hook = hook; }

void kvo_runtime_request_end(int status) {
  if (end_requested) return;
  end_requested = true;
  end_status = status;
}

int kvo_runtime_end_requested(void) { return end_requested ? 1 : 0; }

void kvo_runtime_unpaced(void) { pacing_allowed = false; }

int kvo_runtime_stop_signal(void) { return kvo_stop_signal; }

int kvo_runtime_main(void) {
  long limit = frame_limit();
  if (limit < 0) {
    kvo_say("KVO_FRAMES \"%s\" is not a positive number of frames", getenv("KVO_FRAMES"));
    return 2;
  }
  kvo_frame_pacer pacer;
  if (!kvo_pacer_rate_from_env(&pacer.hz)) return 2;
  kvo_stop_signals_at_exit();
  if (kvo_application_title) kvo_platform_set_title(kvo_application_title);
  const int init_status = kvo_application_init();
  if (init_status != 0) return init_status;  // no frame for a program that could not start
  // The driver's shaders built now, not in the first scene with sprites, and
  // not after the first frame either: a program that starts its music with
  // its first frame would have it play on while a slow GL (llvmpipe on a
  // small board, or under emulation: seconds) builds them.
  kvo_render_warm();
  if (!pacing_allowed || kvo_platform_paced_by_display()) pacer.hz = 0;
  kvo_stop_signals_catch();
  kvo_platform_ticready(1);
  for (long frames = 0;;) {
    if (pacer.hz) kvo_sleep_until(kvo_pacer_next(&pacer, kvo_monotonic_ns()), &kvo_stop_signal);
    if (kvo_stop_signal) break;
    kvo_runtime_frame();
    if (frame_hook && frame_hook()) kvo_runtime_request_end(0);
    if (kvo_stop_signal) break;  // before the ends that a stop may cause (a flip wait given up)
    // A status 0 only once a frameset still decoding has its pixels (or
    // has ended the program, status 1, for want of them).
    if (end_requested) {
      if (end_status == 0) kvo_loadframeset_wait();
      return end_status;
    }
    if ((limit && ++frames >= limit) || kvo_platform_quit_requested()) {
      kvo_loadframeset_wait();
      return 0;
    }
  }
  // Ended by a stop signal: the exit handlers run, then the signal ends the
  // process (stop_signals.h). The status is the shell's for that signal.
  return 128 + kvo_stop_signal;
}

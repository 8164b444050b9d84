// The runtime of kvolib: the program's main() and the frame loop
// (kvolib/runtime/). It is the only layer that calls the application's
// callbacks, which every program linked with it defines.
#ifndef KVOLIB_KVOLIB_RUNTIME_H
#define KVOLIB_KVOLIB_RUNTIME_H

#ifdef __cplusplus
extern "C" {
#endif

// ---- application callbacks (supplied by the application) ----
// Each returns 0 to go on. A non-zero return ends the run with that value
// as kvo_runtime_main's status (the program's exit status): from init at
// once, with no frame drawn; from update or drawframe once the frame in
// progress is done (as kvo_runtime_request_end(status)).
int kvo_application_init(void);       // once: kvo_init, then load the atlas
int kvo_application_update(void);     // once per 25 ms tic
int kvo_application_drawframe(void);  // once per frame, before the sprites are drawn
extern const char *kvo_application_title;  // the window's title (x11); may be null

// ---- the frame loop (frame_loop.cpp) ----
// One pass: mouse, at most one tic, letterbox clear, draw callback, render.
void kvo_runtime_frame(void);
// Start-up and the loop. Returns only when the program is to end, with its
// exit status:
//   - a callback's non-zero return (the first);
//   - the status given to kvo_runtime_request_end;
//   - 0 after KVO_FRAMES frames, the window closed or Escape;
//   - 2 when KVO_FRAMES or KVO_HZ is malformed (one line says which);
//   - on SIGINT, SIGTERM or SIGHUP, 128 + the signal once the frame in
//     progress is done; the exit handlers then run and the process ends by
//     that signal (kvolib/runtime/stop_signals.h).
// On a layer whose swap does not wait for the display, frames are paced to
// KVO_HZ (default 60; 0 unpaced) on the monotonic clock.
int kvo_runtime_main(void);
// How an application ends the show itself (its song has played out, say):
// the frame in progress is finished and kvo_runtime_main returns status.
// The first request counts. Callable from any callback.
void kvo_runtime_request_end(int status);
// Nonzero once an end was requested: for a loop that is not
// kvo_runtime_main's (the browser's, kvolib/runtime/main_web.cpp).
int kvo_runtime_end_requested(void);
// Called after every frame of kvo_runtime_main; nonzero ends the program
// with status 0 (as kvo_runtime_request_end(0)).
void kvo_runtime_set_frame_hook(int (*hook)(void));
// The stop signal (SIGINT, SIGTERM, SIGHUP) that is ending the program, 0
// while none: for exit handlers that say how the run ended.
int kvo_runtime_stop_signal(void);
// No waiting between frames whatever KVO_HZ says: for an application that
// runs on a clock of its own (recording on virtual time). Call in init.
void kvo_runtime_unpaced(void);

#ifdef __cplusplus
}
#endif

#endif

// The runtime of kvolib: the program's main() and the frame loop
// (kvolib/runtime/). It is the only layer that calls the application's
// callbacks, which every program linked with it defines.
#ifndef KVOLIB_KVOLIB_RUNTIME_H
#define KVOLIB_KVOLIB_RUNTIME_H

// ---- application callbacks (supplied by the application) ----
int kvo_application_init(void);       // once: kvo_init, then load the atlas
int kvo_application_update(void);     // once per 25 ms tic
int kvo_application_drawframe(void);  // once per frame, before the sprites are drawn
extern const char *kvo_application_title;  // the window's title (x11); may be null

// ---- the frame loop (frame_loop.cpp) ----
// One pass: mouse, at most one tic, letterbox clear, draw callback, render.
void kvo_runtime_frame(void);
// Start-up and the endless loop; returns only when the program is to end,
// with its exit status (KVO_FRAMES reached, window closed, Escape).
int kvo_runtime_main(void);
// Called after every frame of kvo_runtime_main; nonzero ends the program
// with status 0.
void kvo_runtime_set_frame_hook(int (*hook)(void));

#endif

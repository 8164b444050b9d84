// The platform's names without the kvo_ prefix, from the run loop as it
// first was, and the hooks for recording the show: for the programs that
// need them (the runtime, a capture, tests), in a header of their own so
// that kvolib.h leaves a program's own names such as get_mouse alone.
// Include it after, or instead of, kvolib.h.
#ifndef KVOLIB_KVOLIB_HOOKS_H
#define KVOLIB_KVOLIB_HOOKS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- tic clock (ticclock.cpp) ----
// When the next tic is due, in kvo_platform_now_ms's milliseconds; 0 before
// the clock's first look (which then starts it).
extern uint64_t ts_next;

// ---- mouse (mouse.cpp) ----
// The cursor in window pixels (y from the top) and the button of the
// current tic (1 left, 2 right, 3 middle, 0 none), as the run loop sets them
// before each update and clears the button after it.
extern int dtmp_mousex, dtmp_mousey, dtmp_mousedown;
// Polls the mouse once (at most one packet): the buttons of a press (bits
// 1 left, 2 right, 4 middle) and nothing moved, or 0 and the cursor in
// *outx, *outy.
int get_mouse(int *outx, int *outy);

// ---- hooks for recording the show (display.cpp) ----
// Called in kvo_platform_swapbuffers after the frame is drawn and before it
// is presented, while kvo_platform_read_pixels still sees it.
void kvo_platform_set_present_hook(void (*hook)(void));
// Reads the whole window (kvo_screen_width x kvo_screen_height) as RGBA,
// top row first, into rgba. Returns 0 on success.
int kvo_platform_read_pixels(unsigned char *rgba);
// The same as GL holds it, bottom row first, with no copy: for a reader
// that turns the rows over anyway while it converts them (the capture).
int kvo_platform_read_pixels_bottom_up(unsigned char *rgba);
// The same in the order the GL reads without converting a pixel: BGRA
// where it offers that (GL_EXT_read_format_bgra; llvmpipe's surfaces are
// BGRA, and an RGBA read swaps every pixel), else RGBA. *bgra says which.
int kvo_platform_read_pixels_bottom_up_native(unsigned char *pixels, int *bgra);

#ifdef __cplusplus
}
#endif

#endif

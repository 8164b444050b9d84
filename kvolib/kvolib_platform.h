// The platform layer's side of kvolib: what the library core and an
// application may call. The implementation for Raspberry Pi and Linux
// desktops lives in kvolib/platforms/raspberrypi/.
#ifndef KVOLIB_KVOLIB_PLATFORM_H
#define KVOLIB_KVOLIB_PLATFORM_H

#include <stdint.h>

struct kvo_image_t;

// ---- display (display.cpp) ----
void kvo_platform_init_window(void);
void kvo_platform_swapbuffers(void);
void kvo_platform_fatal(const char *title, const char *text);

// ---- PNG decoding (loadpng.cpp) ----
struct kvo_image_t *kvo_loadpng(const char *filename, const unsigned char *data,
                                int32_t datasize);
// The same decode without the kvo_image_t copy: the decoder's own block of
// width x height RGBA pixels (free()), or null after one message.
unsigned char *kvo_platform_decodepng(const char *filename, const unsigned char *data,
                                      int32_t datasize, uint32_t *width, uint32_t *height);

// ---- tic clock (ticclock.cpp) ----
extern int kvo_ticsize;
extern int kvo_tics;
extern uint64_t ts_next;
int kvo_platform_ticready(int restart);
// Milliseconds of the clock the tics are counted on: CLOCK_MONOTONIC unless a
// source is installed (virtual time for capture, a controlled clock in tests).
uint64_t kvo_platform_now_ms(void);
void kvo_platform_set_clock(uint64_t (*now_ms)(void));

// ---- mouse (mouse.cpp) ----
extern int dtmp_mousex, dtmp_mousey, dtmp_mousedown;
int get_mouse(int *outx, int *outy);
// The device polled by get_mouse; "/dev/input/mouse0" unless changed (tests).
void kvo_platform_set_mouse_device(const char *path);

// ---- hooks for recording the show (display.cpp, runloop.cpp) ----
// Called in kvo_platform_swapbuffers after the frame is drawn and before it
// is presented, while kvo_platform_read_pixels still sees it.
void kvo_platform_set_present_hook(void (*hook)(void));
// Called after every frame of kvo_platform_main; nonzero ends the program
// with status 0.
void kvo_platform_set_frame_hook(int (*hook)(void));
// Reads the whole window (kvo_screen_width x kvo_screen_height) as RGBA,
// top row first, into rgba. Returns 0 on success.
int kvo_platform_read_pixels(unsigned char *rgba);

// ---- run loop (runloop.cpp) ----
// One pass of the frame loop: mouse, at most one tic, draw callback, render.
void kvo_platform_frame(void);
// Start-up and the endless loop; returns only when the program is to end,
// with its exit status (KVO_FRAMES reached, window closed, Escape).
int kvo_platform_main(void);

#endif

// The platform layer of kvolib: the window with its GL context, the tic
// clock, the mouse and PNG decoding, for Raspberry Pi and Linux desktops
// (kvolib/platforms/, a folder per backend). It is the lowest layer: it calls nothing
// of the library core, the runtime or any application, and speaks only
// through kvolib_message.h. The core (kvolib.h) and the runtime call it.
#ifndef KVOLIB_KVOLIB_PLATFORM_H
#define KVOLIB_KVOLIB_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

#include "kvolib_message.h"

#ifdef __cplusplus
extern "C" {
#endif

// A decoded 8-bit RGBA image: header and pixels in one heap block (free()).
typedef struct kvo_image_t {
  uint32_t width, height;
  unsigned char data[];
} kvo_image_t;

// ---- the window request and the window's size (display.cpp) ----
// These configuration globals are shared both ways between the core and the
// platform, and this is the one place that says so: the core's kvo_init
// writes the request from the environment (KVO_WINDOWSIZE, KVO_OVERSCAN*),
// the platform reads it to size the window and writes the window's size,
// which the core's viewport and the mouse then read. They are defined here,
// in the lowest layer, so that the platform never looks up into the core.
extern int kvo_screen_overscanx, kvo_screen_overscany;  // thousandths per side
extern int kvo_window_width, kvo_window_height;         // requested size; <= 0: none
extern int kvo_screen_width, kvo_screen_height;         // the window made

// ---- display (display.cpp) ----
// Chooses the window layer (KVO_VIDEO), opens the window and makes an
// OpenGL ES 1.x context current; on failure says why and ends the program.
void kvo_platform_init_window(void);
void kvo_platform_swapbuffers(void);
// One line "[title] text" on the message channel (kvolib_message.h).
void kvo_platform_fatal(const char *title, const char *text);
// The window's title where the layer shows one (x11); the program's name
// unless set. The string must live as long as the program.
void kvo_platform_set_title(const char *title);
// Nonzero once the user asked to stop (window closed, Escape on the console).
int kvo_platform_quit_requested(void);
// Nonzero when presenting a frame waits for the display (kms page flips),
// so that the display paces the frame loop; zero when frames go out as fast
// as they are drawn (headless, and x11, which cannot tell: Xvfb and many X
// servers have no vertical sync).
int kvo_platform_paced_by_display(void);
// The program is stopping (the runtime's stop signals): a wait inside the
// platform that could last (a page flip on a screen that has gone) gives
// up. Only a store: callable from a signal handler.
void kvo_platform_interrupt_waits(void);

// The largest window or display side any layer makes (KVO_WINDOWSIZE,
// KVO_DISPLAYSIZE), and the largest picture side before a GL context says
// what its textures allow.
#define KVO_MAX_SIDE 16384

// ---- inputs (readfile.cpp) ----
// Reads up to max bytes of the regular file at path into buffer and returns
// how many it read; *file_size (may be null) gets the file's whole size, so
// a caller can tell what lay beyond the bound. The open never blocks (a FIFO
// or a device in a file's place cannot hang the program) and anything but a
// regular file is refused. A negative result is a failure: -errno, or
// KVO_INPUT_NOT_REGULAR or below for a file that is not regular.
#define KVO_INPUT_NOT_REGULAR (-0x100000L)
long kvo_platform_read_input(const char *path, unsigned char *buffer, size_t max,
                             uint64_t *file_size);
// The same into a new malloc()ed block of min(file size, max) bytes (*bytes,
// null on failure; free() it).
long kvo_platform_read_input_alloc(const char *path, size_t max, unsigned char **bytes,
                                   uint64_t *file_size);
// A failure in words, for "<file>: <words>": "missing", "not a regular file
// (a FIFO)", "unreadable (Permission denied)".
const char *kvo_platform_input_error(long result);

// ---- PNG decoding (loadpng.cpp) ----
// From a file (datasize 0) or from bytes in memory. A picture wider or
// taller than kvo_platform_max_texture_side() is refused from its header,
// before anything is allocated for its pixels. Null on failure: after a
// "[lodepng] ..." line of kvo_platform_fatal when LodePNG could not read it
// (a file that cannot be read gives LodePNG's "failed to open file for
// reading"); silently for a picture too large or memory short.
// kvo_loadpng_failure() then says why.
kvo_image_t *kvo_loadpng(const char *filename, const unsigned char *data, int32_t datasize);
// Why the last kvo_loadpng gave no image, in words for "<file>: <words>"
// ("not a PNG (...)", "20000x4, larger than the GL texture limit 16384");
// "" after a success.
const char *kvo_loadpng_failure(void);
// Starts decoding the file on a thread of its own, for the next decode of
// the same name (kvo_loadpng, kvo_loadframeset; the same working directory)
// to take: called before kvo_init, the picture decodes while the window and
// its GL context start. It says nothing: a file that cannot be decoded, or
// one past the context's texture limit, is decoded again when asked for,
// with the messages and failure of that decode. Once at a time; in a
// browser it does nothing.
void kvo_loadpng_ahead(const char *filename);
// GL_MAX_TEXTURE_SIZE of the current context (at most KVO_MAX_SIDE);
// KVO_MAX_SIDE while no context is current.
uint32_t kvo_platform_max_texture_side(void);
// The same decode and checks without the kvo_image_t copy: the decoder's
// own block of width x height RGBA pixels (free()), or null.
unsigned char *kvo_platform_decodepng(const char *filename, const unsigned char *data,
                                      int32_t datasize, uint32_t *width, uint32_t *height);

// ---- tic clock (ticclock.cpp) ----
extern int kvo_ticsize;
extern int kvo_tics;
extern uint64_t ts_next;
int kvo_platform_ticready(int restart);
// Nonzero holds the tic clock: no tic is due while it is held, and on its
// release the time held is not owed (the next tic is due as far after the
// release as it was after the hold). Zero releases it. kvo_tics keeps its
// count across a hold.
void kvo_platform_hold_tics(int hold);
int kvo_platform_tics_held(void);
// Milliseconds of the clock the tics are counted on: CLOCK_MONOTONIC unless a
// source is installed (virtual time for capture, a controlled clock in tests).
uint64_t kvo_platform_now_ms(void);
void kvo_platform_set_clock(uint64_t (*now_ms)(void));

// ---- keys (keys.cpp) ----
// Keys pressed in the window, for whoever wants them: the layers that read
// a keyboard (x11) report each press, the application takes them in order.
// A key is its character in lower case ('r', ' ', '1'), or one of these
// codes; a key that is neither is not reported. Escape is not a key here:
// it ends the program (kvo_platform_quit_requested).
#define KVO_KEY_NONE 0
#define KVO_KEY_LEFT 0x101
#define KVO_KEY_RIGHT 0x102
#define KVO_KEY_UP 0x103
#define KVO_KEY_DOWN 0x104
// The oldest key pressed and not yet taken, or KVO_KEY_NONE. Reads the
// window's pending input first.
int kvo_platform_next_key(void);
// A layer's report of one press (tests call it too). The queue holds the
// 32 oldest presses not yet taken; later ones are dropped.
void kvo_platform_key_pressed(int key);

// ---- mouse (mouse.cpp) ----
extern int dtmp_mousex, dtmp_mousey, dtmp_mousedown;
int get_mouse(int *outx, int *outy);
// The device polled by get_mouse; "/dev/input/mouse0" unless changed (tests).
void kvo_platform_set_mouse_device(const char *path);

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

// The platform layer of kvolib: the window with its GL context, the tic
// clock, the mouse and PNG decoding, for Raspberry Pi and Linux desktops
// (kvolib/platforms/, a folder per backend). It is the lowest layer: it calls nothing
// of the library core, the runtime or any application, and speaks only
// through kvolib_message.h. The core (kvolib.h) and the runtime call it.
// Its unprefixed names and the hooks for recording the show are in
// kvolib_hooks.h, which this header does not include.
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
// the same name (kvo_loadpng, kvo_loadframeset, kvo_loadframeset_later; the
// same working directory) to take: called before kvo_init, the file is read
// at once and the picture decodes once EGL is initialised
// (kvo_platform_decode_ahead_go), while the GL context, the window and the
// program's first frames start. It says nothing: a file that cannot be
// decoded, or one past the context's texture limit, is decoded again when
// asked for, with the messages and failure of that decode. Once at a time;
// in a browser it does nothing.
void kvo_loadpng_ahead(const char *filename);
// Lets a decode ahead go past the display's start (display.cpp calls it
// once EGL is initialised; a decode asked for goes at once). Until then it
// has read its file and waits.
void kvo_platform_decode_ahead_go(void);
// 1 once the decode ahead of filename has ended (its result is waiting to be
// taken), or when none of that name runs; 0 while it decodes.
int kvo_platform_png_ahead_ended(const char *filename);
// The file's signature and header chunk, read and checked silently: 0 and
// the picture's size when they are a PNG's within
// kvo_platform_max_texture_side(); -1 otherwise (a decode then says why).
// The rest of the file is the decode's to read and refuse.
int kvo_platform_inspectpng(const char *filename, uint32_t *width, uint32_t *height);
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
// Keys of the window (x11), the page (browser) and the console's keyboard,
// two ways: a queue of presses in order (kvo_platform_next_key, with the
// keyboard's autorepeat), and the state of each key for a game
// (kvo_key_down, kvo_key_pressed, kvo_key_released).
// A key is its character in lower case ('r', ' ', '1'; the unshifted one),
// or one of these codes; a key that is neither is not reported. Escape is
// not a key here: it ends the program (kvo_platform_quit_requested).
#define KVO_KEY_NONE 0
#define KVO_KEY_LEFT 0x101
#define KVO_KEY_RIGHT 0x102
#define KVO_KEY_UP 0x103
#define KVO_KEY_DOWN 0x104
#define KVO_KEY_ENTER 0x105
#define KVO_KEY_BACKSPACE 0x106
#define KVO_KEY_TAB 0x107
#define KVO_KEY_SHIFT 0x108  // either
#define KVO_KEY_CTRL 0x109   // either
#define KVO_KEY_ALT 0x10a    // either
// Nonzero while the key is held.
int kvo_key_down(int key);
// Nonzero when the key went down (or up) since the tic before this one: in
// kvo_application_update, a press is seen by exactly one update however
// short it was, and a key held is pressed once however long it is held
// (autorepeat makes no new press). A tic latches them (kvo_platform_ticready
// when it says a tic is due); drawframe sees those of the last tic.
int kvo_key_pressed(int key);
int kvo_key_released(int key);
// The oldest key pressed and not yet taken, or KVO_KEY_NONE. Reads the
// window's pending input first.
int kvo_platform_next_key(void);
// One press into the queue alone (the key state does not see it). The
// queue holds the 32 oldest presses not yet taken; later ones are dropped.
// The layers report keys through the platform's own
// kvo_platform_key_changed (platforms/portable/platform_keys.h), which
// feeds both the queue and the state.
void kvo_platform_key_pressed(int key);

// ---- mouse (mouse.cpp) ----
// The mouse as the run loop reads it, and the capture's read-back of the
// window, are in kvolib_hooks.h.
// The device the mouse is read from; "/dev/input/mouse0" unless changed (tests).
void kvo_platform_set_mouse_device(const char *path);

#ifdef __cplusplus
}
#endif

#endif

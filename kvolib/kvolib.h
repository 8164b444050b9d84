// kvolib: a small 2D sprite library on OpenGL ES 1.1. Fixed-size pools of
// frames, framesets, sprites and events; one texture atlas; a letterboxed
// virtual screen; every sprite of a frame in one draw call.
//
// Writing a program on kvolib
//
//   #include <kvolib/kvolib.h>
//   const char *kvo_application_title = "bounce";   // the window's title
//   int kvo_application_init(void) {       // once, before the first frame
//     kvo_fixed_width = 640;                // the virtual screen, in virtual
//     kvo_fixed_height = 360;               //   pixels, letterboxed into the window
//     kvo_alphamode = 1;                    // ordinary alpha blending
//     kvo_init();                           // environment, window, GL context, viewport
//     kvo_loadframeset("atlas.png", NULL, 0, frames, count);
//     if (kvo_loadframeset_failure()[0]) {  // its result is 0 on success too
//       kvo_say("atlas.png: %s", kvo_loadframeset_failure());
//       return 1;                           // ends the program with status 1
//     }
//     return 0;
//   }
//   int kvo_application_update(void) { ... return 0; }     // every 25 ms tic
//   int kvo_application_drawframe(void) { kvo_clear(0, 0, 0, 255); return 0; }
//
// Each callback returns 0 to go on; a non-zero return ends the program with
// that exit status (init's before any frame, the others' once their frame
// is done).
//
// The runtime owns main(): it calls init once, then frame after frame: at
// most one update when a tic is due (kvo_tics counts them), drawframe, and
// the renderer, which draws every used and visible sprite and swaps
// buffers; where the swap does not wait for the display it waits for the
// next frame of a KVO_HZ clock. It ends when the application calls
// kvo_runtime_request_end(status), the user closes the window or presses
// Escape, or a SIGINT, SIGTERM or SIGHUP arrives (kvolib_runtime.h).
//
// The atlas: kvo_loadframeset uploads one square PNG (a file, or bytes in
// memory with pngsize > 0) and appends a table of kvo_frame_t rows (x1, y1,
// width, height in the image, source_name as the key) to the frame pool;
// kvo_findframe("name") gives a row's index. All sprites are drawn from the
// texture of frame 0's frameset.
//
// The pools are plain global arrays with a count beside each (kvo_sprite and
// kvo_sprites, ...); the slots below the count are live. kvo_sprite_create()
// takes the next slot and sets only `used`: fill x1, y1 (virtual pixels,
// top-left), frame, scale (1.0), rotation (degrees), visible. Setting
// kvo_sprites = 0 drops them all. Nothing is allocated per object.
//
// Environment, read once by kvo_init and the runtime: KVO_VIDEO (x11,
// headless, kms; unset: x11 with DISPLAY, else kms), KVO_WINDOWSIZE=WxH,
// KVO_OVERSCAN / KVO_OVERSCANX / KVO_OVERSCANY (thousandths per side),
// KVO_RESOLUTION=WxH (the virtual screen), KVO_DISPLAYSIZE=WxH (headless),
// KVO_FRAMES=N (end with status 0 after N frames), KVO_HZ (the frame rate
// where nothing else paces the frames: 60; 0 unpaced).
//
// Linking: the core (libkvolib), the platform (libkvolib_platform: EGL,
// GLESv1_CM, X11, libdrm, gbm, LodePNG, the C++ runtime) and the runtime
// (libkvolib_runtime, with main) as static libraries; C and C++ programs
// alike (the API has C linkage). CMake: find_package(kvolib) and link
// kvolib::kvolib; or `pkg-config --static --cflags --libs kvolib`. A program
// that brings its own main() links kvolib::core (core and platform) and
// calls kvo_runtime_main() or kvo_runtime_frame() itself.
//
// Failures are one line "<program>: <what>" on standard error, or to the
// program's own output (kvo_set_log_output, kvolib_message.h); where the
// program cannot go on it ends with status 1.
#ifndef KVOLIB_KVOLIB_H
#define KVOLIB_KVOLIB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KVO_MAX_FRAMES 1000
#define KVO_MAX_FRAMESETS 20
#define KVO_MAX_SPRITES 5000
#define KVO_MAX_EVENTS 50
#define KVO_NAME_LEN 32

// One named rectangle of a frameset's image (an atlas entry).
typedef struct kvo_frame_t {
  uint32_t used;
  uint32_t frameset;
  uint32_t x1, y1;            // top-left of the rectangle in the image
  uint32_t xoffset, yoffset;  // rectangle's place inside the untrimmed source
  uint32_t width, height;
  char source_name[KVO_NAME_LEN];  // lookup key; not terminated when 32 long
  uint32_t source_width, source_height;
} kvo_frame_t;

// One GL texture.
typedef struct kvo_frameset_t {
  int32_t used;
  uint32_t textureid;
  uint32_t size;  // image width; both texel axes are divided by it
  uint32_t pixelscale;  // reserved
} kvo_frameset_t;

// One drawn instance of a frame.
typedef struct kvo_sprite_t {
  uint32_t used;
  uint32_t visible;
  int32_t x1, y1;  // where the untrimmed source image's top-left lands
  uint32_t width, height;  // reserved
  uint32_t frame;  // index into kvo_frame; (uint32_t)-1 means "no frame"
  float scale;
  float rotation;  // degrees, clockwise on screen; exactly 0 = unrotated path
  float opacity;   // reserved
  struct kvo_sprite_t *parent, *firstchild, *previous, *next;  // reserved
} kvo_sprite_t;

typedef struct kvo_event_t {
  uint32_t deviceid, type, buttoncode, x, y;
} kvo_event_t;

// ---- pools (kvolib/pools.cpp) ----
extern kvo_frame_t kvo_frame[KVO_MAX_FRAMES];
extern uint32_t kvo_frames;
extern kvo_frameset_t kvo_frameset[KVO_MAX_FRAMESETS];
extern uint32_t kvo_framesets;
extern kvo_sprite_t kvo_sprite[KVO_MAX_SPRITES];
extern uint32_t kvo_sprites;
extern kvo_event_t kvo_event[KVO_MAX_EVENTS];
extern uint32_t kvo_events;
extern int32_t kvo_reuse_sprites;

kvo_sprite_t *kvo_sprite_create(void);
int kvo_sprite_remove(uint32_t i);
int kvo_frame_create(void);
int kvo_frameset_create(void);
kvo_event_t *kvo_event_add(void);
kvo_event_t *kvo_event_get(void);

// ---- framesets (kvolib/frameset.cpp) ----
int32_t kvo_loadframeset(const char *pngfilename, const unsigned char *pngdata,
                         int32_t pngsize, const void *framesetdata,
                         int32_t frames);
// A failed load returns 0 (as a first successful load does; the counts tell
// them apart) and changes no pool and no GL state. It says one "[lodepng]
// ..." line when LodePNG cannot read the picture and one "[kvo_loadframeset]
// ..." line when the pools are full (the message channel, kvolib_message.h); a picture larger than the GL texture
// limit, one that is not square or does not hold every row's rectangle, and
// one GL refuses to upload print nothing. The caller decides what follows;
// kvo_loadframeset_failure() says why, in words for "<file>: <words>"
// ("missing", "not a PNG (...)", "16x16, smaller than the frame table
// needs: frame 0 ..."), and "" after a load that succeeded.
const char *kvo_loadframeset_failure(void);
// The same for a file whose picture decodes while the program goes on: a
// file whose header kvo_loadframeset would refuse (missing, not a PNG, past
// the texture limit, not holding the rows) is loaded by kvo_loadframeset
// at once, with its refusal, messages and words. Else the rows are added,
// the texture made (a pixel or three a side until the pixels come) and the
// picture decoded on a thread (kvo_loadpng_ahead's, if that was started for
// the file). Its pixels are in the texture before the first frame that
// shows a sprite (which waits for them if it must), after the frame in
// which the decode has ended, and before the run loop ends a program with
// status 0. A picture that turns out not to decode after all, or that GL
// refuses, ends the program with status 1: the decode's "[lodepng] ..."
// line, then refused(kvo_loadframeset_failure()) when given (it says the
// program's line), else "<file>: <words>". One at a time (a second call
// waits for the first's pixels); files only.
int32_t kvo_loadframeset_later(const char *pngfilename, const void *framesetdata, int32_t frames,
                               void (*refused)(const char *failure));
// 1 when no such load waits for its picture's decode, or it has ended (a
// failed one ends the program here, as above); 0 while it goes on. With
// wait non-zero it waits for the decode's end.
int kvo_loadframeset_decoded(int wait);
// The pixels of a load made with kvo_loadframeset_later in its texture now.
void kvo_loadframeset_wait(void);
// The renderer's steps: the pixels in before a frame that shows a sprite,
// and after any frame once they are decoded.
void kvo_loadframeset_before_frame(void);
void kvo_loadframeset_after_frame(void);
int32_t kvo_findframe(const char *name);

// ---- configuration, viewport, clear (kvolib/config.cpp) ----
// The window request and the window's size are the platform's
// (kvolib_platform.h); these are the core's own.
extern int kvo_screen_overscan;  // both axes, when KVO_OVERSCANX/Y leave them 0
extern int kvo_fixed_width, kvo_fixed_height;
extern int kvo_alphamode;
extern int kvo_viewport_left, kvo_viewport_right, kvo_viewport_top,
    kvo_viewport_bottom, kvo_viewport_width, kvo_viewport_height;

void kvo_read_environment(void);  // the env + overscan-fallback half of kvo_init
void kvo_init(void);
void kvo_setviewport(void);
void kvo_clear(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
// Clears the bars around the virtual screen to black (the runtime does it
// before every frame, so that they never show what an older buffer held).
void kvo_clear_letterbox(void);

// ---- renderer (kvolib/render.cpp, kvolib/render_indexed.cpp) ----
// One quad (two triangles, six vertices) per drawn sprite: x, y, z per
// vertex in the vertex buffer, u, v in the texel buffer.
// A sprite scaled above 1 (unrotated) is drawn one texel larger on every
// side, and a rotated one takes that grown rectangle's texels; the growth
// stops at the atlas's edges, so that a frame at x1 or y1 = 0, or ending at
// the picture's right or bottom edge, takes only texels of the picture (its
// quad is not grown on that side either). The texture clamps to its edge.
#define KVO_QUAD_VERTEX_FLOATS 18
#define KVO_QUAD_TEXEL_FLOATS 12
void kvo_render_to_screen(void);

// How kvo_render_to_screen hands the quads to GL, chosen by the program at
// start-up (before its first frame) and then left alone:
//  - KVO_RENDER_TRIANGLES (the default): 6 vertices of (x, y, 0) and 6
//    texture pairs per quad in the buffers below, one glDrawArrays
//    (GL_TRIANGLES).
//  - KVO_RENDER_INDEXED: 4 vertices of (x, y) and 4 texture pairs per quad
//    (TL, TR, BL, BR), drawn as the same two triangles (TL-TR-BL, TR-BL-BR)
//    with one glDrawElements from a static unsigned-short index buffer
//    object, made at the first indexed frame and left bound to
//    GL_ELEMENT_ARRAY_BUFFER. The same pixels for about two thirds of the
//    vertices and half the floats: for programs that draw more sprites than
//    the driver can feed on the default path. A quad wholly off the
//    virtual screen (every corner beyond one edge) is left out on this path,
//    which draws nothing of it either way. The buffers below are not
//    filled on this path (their counts read 0).
// kvo_render_warm() issues one draw of no area in the state of a frame on
// the chosen path, so that the driver builds its shaders at start-up and not
// in the first frame with sprites; the run loop calls it after the
// program's init, before the first frame (a program that starts its music
// with its first frame must not have it play on while a slow GL builds
// them). No pixel changes. It ends waiting for GL to finish what it was
// given, kvo_init's first clear (flushed, not waited for) among it.
void kvo_render_warm(void);
#define KVO_RENDER_TRIANGLES 0
#define KVO_RENDER_INDEXED 1
extern int kvo_render_path;
// Read-only views of the last frame's buffers, for tools and tests.
const float *kvo_render_vertex_buffer(void);
const float *kvo_render_texel_buffer(void);
uint32_t kvo_render_vertexes(void);  // floats in the vertex buffer
uint32_t kvo_render_texels(void);    // floats in the texel buffer
uint32_t kvo_render_quads(void);     // quads drawn by the last frame, on either path
// The indexed path's buffers of the last frame: 8 floats per quad each,
// (x, y) and (u, v) of TL, TR, BL, BR.
const float *kvo_render_indexed_xy(void);
const float *kvo_render_indexed_uv(void);

#ifdef __cplusplus
}
#endif

#include "kvolib_message.h"
#include "kvolib_platform.h"
#include "kvolib_runtime.h"

#endif

// kvolib: a small 2D sprite library. Fixed-size pools of frames, framesets,
// sprites and events; one texture atlas; a letterboxed virtual screen; one
// draw call per frame. The platform layer (kvolib_platform.h) owns main().
#ifndef KVOLIB_KVOLIB_H
#define KVOLIB_KVOLIB_H

#include <stdint.h>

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

// A decoded 8-bit RGBA image: header and pixels in one heap block (free()).
typedef struct kvo_image_t {
  uint32_t width, height;
  unsigned char data[];
} kvo_image_t;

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
int32_t kvo_findframe(const char *name);

// ---- configuration, viewport, clear (kvolib/config.cpp) ----
extern int kvo_screen_overscan, kvo_screen_overscanx, kvo_screen_overscany;
extern int kvo_window_width, kvo_window_height;
extern int kvo_fixed_width, kvo_fixed_height;
extern int kvo_alphamode;
extern int kvo_screen_width, kvo_screen_height;
extern int kvo_viewport_left, kvo_viewport_right, kvo_viewport_top,
    kvo_viewport_bottom, kvo_viewport_width, kvo_viewport_height;

void kvo_read_environment(void);  // the env + overscan-fallback half of kvo_init
void kvo_init(void);
void kvo_setviewport(void);
void kvo_clear(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);

// ---- renderer (kvolib/render.cpp, kvolib/render_indexed.cpp) ----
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
//    the driver can feed on the default path. The buffers below are not
//    filled on this path (their counts read 0).
// kvo_render_warm() issues one draw of no area in the state of a frame on
// the chosen path, so that the driver builds its shaders at start-up and not
// in the first frame with sprites; the run loop calls it once the
// application's start-up (which loads the atlas) is done. No pixel changes.
void kvo_render_warm(void);
#define KVO_RENDER_TRIANGLES 0
#define KVO_RENDER_INDEXED 1
extern int kvo_render_path;
// Read-only views of the last frame's buffers, for tools and tests.
const float *kvo_render_vertex_buffer(void);
const float *kvo_render_texel_buffer(void);
uint32_t kvo_render_vertexes(void);
uint32_t kvo_render_texels(void);
// Quads drawn by the last kvo_render_to_screen, on either path.
uint32_t kvo_render_quads(void);
// The indexed path's buffers of the last frame: 8 floats per quad each,
// (x, y) and (u, v) of TL, TR, BL, BR.
const float *kvo_render_indexed_xy(void);
const float *kvo_render_indexed_uv(void);

// ---- application callbacks (supplied by the application) ----
int kvo_application_init(void);
int kvo_application_update(void);
int kvo_application_drawframe(void);
extern const char *kvo_application_title;

#include "kvolib_message.h"
#include "kvolib_platform.h"

#endif

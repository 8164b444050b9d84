// The batched sprite renderer: one quad per used and visible
// sprite, in pool order, from the texture of frame 0's frameset, in one draw
// call; then the buffer swap.
// This is the default submission path; the opt-in indexed one is in
// render_indexed.cpp, the quad arithmetic both share in render_quad.h.
//
// (Build note: a compiler that contracts a*b+c into a fused multiply-add,
// as GCC does by default on AArch64, changes the last bit of some results;
// compile with -ffp-contract=off for bit-exact quads everywhere.)
#include <GLES/gl.h>

#include "kvolib.h"
#include "kvolib_internal.h"
#include "render_quad.h"

int kvo_render_path = KVO_RENDER_TRIANGLES;
void kvo_render_indexed_to_screen(void);  // render_indexed.cpp
void kvo_render_indexed_warm(void);       // render_indexed.cpp

static float vertex[KVO_MAX_SPRITES * KVO_QUAD_VERTEX_FLOATS];
static float texel[KVO_MAX_SPRITES * KVO_QUAD_TEXEL_FLOATS];
static uint32_t vertexes;
static uint32_t texels;

const float *kvo_render_vertex_buffer(void) { return vertex; }
const float *kvo_render_texel_buffer(void) { return texel; }
uint32_t kvo_render_vertexes(void) { return vertexes; }
uint32_t kvo_render_texels(void) { return texels; }
uint32_t kvo_render_indexed_quads(void);  // render_indexed.cpp
uint32_t kvo_render_quads(void) {
  return kvo_render_path == KVO_RENDER_INDEXED ? kvo_render_indexed_quads() : vertexes / KVO_QUAD_VERTEX_FLOATS;
}

static inline void emit(float *v, float *t, float tlx, float tly, float trx, float try_,
                        float blx, float bly, float brx, float bry, float u1, float v1,
                        float u2, float v2) {
  v[0] = tlx;  v[1] = tly;  v[2] = 0.0f;
  v[3] = trx;  v[4] = try_; v[5] = 0.0f;
  v[6] = blx;  v[7] = bly;  v[8] = 0.0f;
  v[9] = trx;  v[10] = try_; v[11] = 0.0f;
  v[12] = blx; v[13] = bly; v[14] = 0.0f;
  v[15] = brx; v[16] = bry; v[17] = 0.0f;
  t[0] = u1;  t[1] = v1;
  t[2] = u2;  t[3] = v1;
  t[4] = u1;  t[5] = v2;
  t[6] = u2;  t[7] = v1;
  t[8] = u1;  t[9] = v2;
  t[10] = u2; t[11] = v2;
}

kvo_rotation_cache kvo_render_rotations[KVO_MAX_SPRITES];

// Fills the buffers from the sprite pool (the per-frame
// reset and walk); returns the number of floats in the vertex buffer. Not part of
// kvolib.h: the renderer's own step, for its benchmark and tests (kvolib_internal.h).
uint32_t kvo_render_build(void) {
  float *v = vertex;
  float *t = texel;
  const uint32_t quads = kvo_render_walk(kvo_render_frameset()->size, [&](const kvo_quad &q) {
    emit(v, t, q.tlx, q.tly, q.trx, q.try_, q.blx, q.bly, q.brx, q.bry, q.u1, q.v1, q.u2, q.v2);
    v += KVO_QUAD_VERTEX_FLOATS;
    t += KVO_QUAD_TEXEL_FLOATS;
  });
  vertexes = quads * KVO_QUAD_VERTEX_FLOATS;
  texels = quads * KVO_QUAD_TEXEL_FLOATS;
  return vertexes;
}

static void render_to_screen(void) {
  if (kvo_render_path == KVO_RENDER_INDEXED) {
    vertexes = texels = 0;
    kvo_render_indexed_to_screen();
    return;
  }
  const kvo_frameset_t *fs = kvo_render_frameset();
  glBindTexture(GL_TEXTURE_2D, fs->textureid);
  if (kvo_alphamode != 0) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, kvo_alphamode == 1234 ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA);
  }
  glEnable(GL_TEXTURE_2D);
  kvo_render_build();
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, vertex);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, 0, texel);
  glDisableClientState(GL_COLOR_ARRAY);
  glDrawArrays(GL_TRIANGLES, 0, (GLsizei)(vertexes / 3));
  kvo_platform_swapbuffers();
}

// A frameset loaded with kvo_loadframeset_later gets its pixels before a
// frame that shows a sprite, or after the frame in which they were decoded.
void kvo_render_to_screen(void) {
  kvo_loadframeset_before_frame();
  render_to_screen();
  kvo_loadframeset_after_frame();
}

// One draw of a quad with no area (all corners at the origin) in the state
// of a frame: the driver builds the shaders of that state now (llvmpipe:
// ~15 ms at the first draw that has vertices) rather than in the first frame
// that shows sprites. It draws no pixel and leaves the buffers alone. Then
// it waits for GL to finish what it was given, the start-up clear that
// kvo_init only flushed among it.
static void render_warm(void) {
  if (kvo_render_path == KVO_RENDER_INDEXED) {
    kvo_render_indexed_warm();
    return;
  }
  static const float nowhere[KVO_QUAD_VERTEX_FLOATS] = {0};
  static const float nothing[KVO_QUAD_TEXEL_FLOATS] = {0};
  glBindTexture(GL_TEXTURE_2D, kvo_render_frameset()->textureid);
  if (kvo_alphamode != 0) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, kvo_alphamode == 1234 ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA);
  }
  glEnable(GL_TEXTURE_2D);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, nowhere);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, 0, nothing);
  glDisableClientState(GL_COLOR_ARRAY);
  glDrawArrays(GL_TRIANGLES, 0, 6);
}

void kvo_render_warm(void) {
  render_warm();
  glFinish();
}

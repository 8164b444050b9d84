// The batched sprite renderer: one quad per used and visible
// sprite, in pool order, from the texture of frame 0's frameset, in one draw
// call; then the buffer swap.
//
// The arithmetic is exact to the float: single precision except the
// angle, its sine and cosine and the rotation products, which are double.
// (Build note: a compiler that contracts a*b+c into a fused multiply-add,
// as GCC does by default on AArch64, changes the last bit of some results;
// compile with -ffp-contract=off for bit-exact quads everywhere.)
#include <math.h>

#include <GLES/gl.h>

#include "kvolib.h"
#include "kvolib_internal.h"

static float vertex[KVO_MAX_SPRITES * KVO_QUAD_VERTEX_FLOATS];
static float texel[KVO_MAX_SPRITES * KVO_QUAD_TEXEL_FLOATS];
static uint32_t vertexes;
static uint32_t texels;

const float *kvo_render_vertex_buffer(void) { return vertex; }
const float *kvo_render_texel_buffer(void) { return texel; }
uint32_t kvo_render_vertexes(void) { return vertexes; }
uint32_t kvo_render_texels(void) { return texels; }
uint32_t kvo_render_quads(void) { return vertexes / KVO_QUAD_VERTEX_FLOATS; }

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

// The frameset whose texture all sprites are drawn from: frame 0's.
static const kvo_frameset_t *bound_frameset(void) {
  uint32_t fs = kvo_frame[0].frameset;
  return &kvo_frameset[fs < KVO_MAX_FRAMESETS ? fs : 0];
}

// Fills the buffers from the sprite pool (the per-frame
// reset and walk); returns the number of floats in the vertex buffer. Not part of
// kvolib.h: the renderer's own step, for its benchmark and tests (kvolib_internal.h).
uint32_t kvo_render_build(void) {
  vertexes = 0;
  texels = 0;
  const float ts = (float)bound_frameset()->size;
  // The count never exceeds the pool; the bound keeps a broken
  // count from running past the buffers.
  const uint32_t n = kvo_sprites < KVO_MAX_SPRITES ? kvo_sprites : KVO_MAX_SPRITES;
  const uint32_t frames = kvo_frames;
  float *v = vertex;
  float *t = texel;
  for (uint32_t i = 0; i < n; i++) {
    const kvo_sprite_t *s = &kvo_sprite[i];
    if (!s->used || !s->visible) continue;
    // A frame index outside the loaded frames (the box-art reader's -1) is
    // never looked up: the sprite is not drawn.
    if (s->frame >= frames) continue;
    const kvo_frame_t *f = &kvo_frame[s->frame];
    const float k = s->scale;
    const float X = (float)s->x1;
    const float Y = (float)s->y1;
    if (s->rotation == 0.0f) {
      float X1, Y1, X2, Y2, U1, V1, U2, V2;
      if (k > 1.0f) {
        X1 = X + k * ((float)f->xoffset - 1.0f);
        Y1 = Y + k * ((float)f->yoffset - 1.0f);
        X2 = X1 + k * (float)(f->width + 2);
        Y2 = Y1 + k * (float)(f->height + 2);
        U1 = (float)(f->x1 - 1) / ts;
        V1 = (float)(f->y1 - 1) / ts;
        U2 = U1 + (float)(f->width + 2) / ts;
        V2 = V1 + (float)(f->height + 2) / ts;
      } else {
        X1 = X + k * (float)f->xoffset;
        Y1 = Y + k * (float)f->yoffset;
        X2 = X1 + k * (float)f->width;
        Y2 = Y1 + k * (float)f->height;
        U1 = (float)f->x1 / ts;
        V1 = (float)f->y1 / ts;
        U2 = U1 + (float)f->width / ts;
        V2 = V1 + (float)f->height / ts;
      }
      emit(v, t, X1, Y1, X2, Y1, X1, Y2, X2, Y2, U1, V1, U2, V2);
    } else {
      const float hw = (float)(f->width >> 1);
      const float hh = (float)(f->height >> 1);
      const float A = hw * k;
      const float B = hh * k;
      const double theta = ((double)s->rotation * 3.141592653589793) / 180.0;
      const double sn = sin(theta);
      const double cs = cos(theta);
      const float CX = k * (hw + ((float)f->xoffset - 1.0f));
      const float CY = k * (hh + ((float)f->yoffset - 1.0f));
      // Corner (dx, dy) from the centre -> (X + rx) + CX, (Y + ry) + CY.
      const double a = A, b = B;
      const float tlx = (X + (float)(-a * cs - -b * sn)) + CX;
      const float tly = (Y + (float)(-a * sn + -b * cs)) + CY;
      const float trx = (X + (float)(a * cs - -b * sn)) + CX;
      const float try_ = (Y + (float)(a * sn + -b * cs)) + CY;
      const float blx = (X + (float)(-a * cs - b * sn)) + CX;
      const float bly = (Y + (float)(-a * sn + b * cs)) + CY;
      const float brx = (X + (float)(a * cs - b * sn)) + CX;
      const float bry = (Y + (float)(a * sn + b * cs)) + CY;
      const float U1 = (float)(f->x1 - 1) / ts;
      const float V1 = (float)(f->y1 - 1) / ts;
      const float U2 = U1 + (float)(f->width + 2) / ts;
      const float V2 = V1 + (float)(f->height + 2) / ts;
      emit(v, t, tlx, tly, trx, try_, blx, bly, brx, bry, U1, V1, U2, V2);
    }
    v += KVO_QUAD_VERTEX_FLOATS;
    t += KVO_QUAD_TEXEL_FLOATS;
    vertexes += KVO_QUAD_VERTEX_FLOATS;
    texels += KVO_QUAD_TEXEL_FLOATS;
  }
  return vertexes;
}

void kvo_render_to_screen(void) {
  const kvo_frameset_t *fs = bound_frameset();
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

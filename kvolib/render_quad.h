// The quad of one sprite, shared by the renderer's two submission paths
// (render.cpp: 6 vertices of (x, y, 0) per quad; render_indexed.cpp: 4
// vertices of (x, y) and a static index buffer). Private to the library.
//
// The arithmetic is exact to the float: single precision except the angle,
// its sine and cosine and the rotation products, which are double. Both
// files that include this are compiled with -ffp-contract=off.
#ifndef KVOLIB_RENDER_QUAD_H
#define KVOLIB_RENDER_QUAD_H

#include <math.h>
#include <string.h>

#include "kvolib.h"

// The four corners of a quad and its texture rectangle.
struct kvo_quad {
  float tlx, tly, trx, try_, blx, bly, brx, bry;
  float u1, v1, u2, v2;
};

// Division by the texture size. When the size is a power of two its
// reciprocal is exact, and x * (1 / ts) rounds the same real number as
// x / ts: the same float, bit for bit, for a multiply instead of a divide.
struct kvo_texscale {
  uint32_t size;
  float ts, inverse;
  bool power_of_two;
  explicit kvo_texscale(uint32_t size_)
      : size(size_), ts((float)size_), inverse(1.0f / (float)size_),
        power_of_two(size_ != 0 && (size_ & (size_ - 1)) == 0) {}
  float of(float x) const { return power_of_two ? x * inverse : x / ts; }
};

// The grown texture rectangle of a frame: one texel beyond it on every side
// where the atlas has that texel. A frame on the atlas's left or top edge
// (x1 or y1 = 0) is not grown on that side, one on its right or bottom edge
// (x1 + width = size) not on that one: the rectangle stays inside the
// picture. Every other frame gets x1 - 1, y1 - 1, width + 2, height + 2, as
// it always has.
struct kvo_grown {
  uint32_t left, top;     // texels added before the frame (1, or 0 on the edge)
  uint32_t x0, y0;        // the rectangle's top-left texel
  uint32_t span_x, span_y;  // its size in texels
};

static inline kvo_grown kvo_grown_of(const kvo_frame_t *f, uint32_t size) {
  kvo_grown g;
  g.left = f->x1 >= 1 ? 1u : 0u;
  g.top = f->y1 >= 1 ? 1u : 0u;
  g.x0 = f->x1 - g.left;
  g.y0 = f->y1 - g.top;
  // (A frame reaching past the picture cannot be loaded; only a frame that
  // ends exactly at the edge has no texel beyond it.)
  const uint32_t right = (uint64_t)f->x1 + f->width != size ? 1u : 0u;
  const uint32_t bottom = (uint64_t)f->y1 + f->height != size ? 1u : 0u;
  g.span_x = g.left + f->width + right;
  g.span_y = g.top + f->height + bottom;
  return g;
}

// The rotated corner offsets of one sprite slot, kept from its last build:
// a sprite whose angle and half sizes are unchanged (the common case: a tic
// is 25 ms, a frame 16.7) gets the same floats again without sin, cos or the
// double products. Keyed by the exact bits of the angle and of the half
// sizes; the angle key 0 (+0.0) never takes the rotated path, so a zeroed
// slot is empty.
struct kvo_rotation_cache {
  uint32_t angle_bits, a_bits, b_bits;
  float rx[4], ry[4];  // TL, TR, BL, BR offsets from the centre
};
extern kvo_rotation_cache kvo_render_rotations[KVO_MAX_SPRITES];

static inline uint32_t kvo_float_bits(float f) {
  uint32_t u;
  memcpy(&u, &f, sizeof u);
  return u;
}

// The quad of sprite slot i, whose frame is f, into q.
static inline void kvo_quad_of(uint32_t i, const kvo_sprite_t *s, const kvo_frame_t *f,
                               const kvo_texscale &ts, kvo_quad *q) {
  const float k = s->scale;
  const float X = (float)s->x1;
  const float Y = (float)s->y1;
  if (s->rotation == 0.0f) {
    if (k > 1.0f) {
      // The quad grows with its texture rectangle, side by side, so that a
      // texel still covers k pixels where the atlas's edge stops the growth.
      const kvo_grown g = kvo_grown_of(f, ts.size);
      const float X1 = X + k * ((float)f->xoffset - (float)g.left);
      const float Y1 = Y + k * ((float)f->yoffset - (float)g.top);
      q->tlx = q->blx = X1;
      q->tly = q->try_ = Y1;
      q->trx = q->brx = X1 + k * (float)g.span_x;
      q->bly = q->bry = Y1 + k * (float)g.span_y;
      q->u1 = ts.of((float)g.x0);
      q->v1 = ts.of((float)g.y0);
      q->u2 = q->u1 + ts.of((float)g.span_x);
      q->v2 = q->v1 + ts.of((float)g.span_y);
    } else {
      const float X1 = X + k * (float)f->xoffset;
      const float Y1 = Y + k * (float)f->yoffset;
      q->tlx = q->blx = X1;
      q->tly = q->try_ = Y1;
      q->trx = q->brx = X1 + k * (float)f->width;
      q->bly = q->bry = Y1 + k * (float)f->height;
      q->u1 = ts.of((float)f->x1);
      q->v1 = ts.of((float)f->y1);
      q->u2 = q->u1 + ts.of((float)f->width);
      q->v2 = q->v1 + ts.of((float)f->height);
    }
    return;
  }
  const float hw = (float)(f->width >> 1);
  const float hh = (float)(f->height >> 1);
  const float A = hw * k;
  const float B = hh * k;
  kvo_rotation_cache *c = &kvo_render_rotations[i];
  const uint32_t angle_bits = kvo_float_bits(s->rotation);
  const uint32_t a_bits = kvo_float_bits(A), b_bits = kvo_float_bits(B);
  if (c->angle_bits != angle_bits || c->a_bits != a_bits || c->b_bits != b_bits) {
    const double theta = ((double)s->rotation * 3.141592653589793) / 180.0;
    const double sn = sin(theta);
    const double cs = cos(theta);
    const double a = A, b = B;
    // Corner (dx, dy) from the centre, turned: (dx cos - dy sin, dx sin + dy cos).
    c->rx[0] = (float)(-a * cs - -b * sn), c->ry[0] = (float)(-a * sn + -b * cs);
    c->rx[1] = (float)(a * cs - -b * sn), c->ry[1] = (float)(a * sn + -b * cs);
    c->rx[2] = (float)(-a * cs - b * sn), c->ry[2] = (float)(-a * sn + b * cs);
    c->rx[3] = (float)(a * cs - b * sn), c->ry[3] = (float)(a * sn + b * cs);
    c->angle_bits = angle_bits, c->a_bits = a_bits, c->b_bits = b_bits;
  }
  const float CX = k * (hw + ((float)f->xoffset - 1.0f));
  const float CY = k * (hh + ((float)f->yoffset - 1.0f));
  q->tlx = (X + c->rx[0]) + CX, q->tly = (Y + c->ry[0]) + CY;
  q->trx = (X + c->rx[1]) + CX, q->try_ = (Y + c->ry[1]) + CY;
  q->blx = (X + c->rx[2]) + CX, q->bly = (Y + c->ry[2]) + CY;
  q->brx = (X + c->rx[3]) + CX, q->bry = (Y + c->ry[3]) + CY;
  const kvo_grown g = kvo_grown_of(f, ts.size);
  q->u1 = ts.of((float)g.x0);
  q->v1 = ts.of((float)g.y0);
  q->u2 = q->u1 + ts.of((float)g.span_x);
  q->v2 = q->v1 + ts.of((float)g.span_y);
}

// Calls emit(quad) for every used and visible sprite with a loaded frame, in
// pool order; returns how many. A frame index outside the loaded frames (the
// box-art reader's -1) is never looked up: the sprite is not drawn.
template <class Emit>
static inline uint32_t kvo_render_walk(uint32_t texture_size, Emit emit) {
  const kvo_texscale ts(texture_size);
  // The count never exceeds the pool; the bound keeps a broken count from
  // running past the buffers.
  const uint32_t n = kvo_sprites < KVO_MAX_SPRITES ? kvo_sprites : KVO_MAX_SPRITES;
  const uint32_t frames = kvo_frames;
  uint32_t quads = 0;
  for (uint32_t i = 0; i < n; i++) {
    const kvo_sprite_t *s = &kvo_sprite[i];
    if (!s->used || !s->visible) continue;
    if (s->frame >= frames) continue;
    kvo_quad q;
    kvo_quad_of(i, s, &kvo_frame[s->frame], ts, &q);
    emit(q);
    quads++;
  }
  return quads;
}

// The frameset whose texture all sprites are drawn from: frame 0's.
static inline const kvo_frameset_t *kvo_render_frameset(void) {
  uint32_t fs = kvo_frame[0].frameset;
  return &kvo_frameset[fs < KVO_MAX_FRAMESETS ? fs : 0];
}

#endif

// The renderer's opt-in submission path (kvo_render_path ==
// KVO_RENDER_INDEXED): the quads of render_quad.h as 4 vertices of (x, y)
// each, drawn with one glDrawElements from a static index buffer object.
// The same triangles with the same corner values as the default path, so the
// same pixels; the driver transforms 4 vertices a quad instead of 6 and
// copies 16 floats instead of 30. A quad wholly off the virtual screen
// (every corner beyond the same edge) is left out: the clip would drop all
// of it, so the pixels are the same, and the driver is spared its vertices.
#include <GLES/gl.h>

#include "kvolib.h"
#include "render_quad.h"

// 4 vertices per quad for the whole pool: indices up to 19999 fit in 16 bits.
static_assert(KVO_MAX_SPRITES * 4 <= 65536, "quad indices must fit unsigned short");

static float xy[KVO_MAX_SPRITES * 8];
static float uv[KVO_MAX_SPRITES * 8];
static uint32_t indexed_quads;
static GLuint index_buffer;

const float *kvo_render_indexed_xy(void) { return xy; }
const float *kvo_render_indexed_uv(void) { return uv; }

// Every corner of q beyond one edge of the w x h screen: no pixel of it is
// drawn (a pixel's centre is half a pixel inside the edge).
static bool wholly_off(const kvo_quad &q, float w, float h) {
  const float xs[4] = {q.tlx, q.trx, q.blx, q.brx}, ys[4] = {q.tly, q.try_, q.bly, q.bry};
  bool left = true, right = true, above = true, below = true;
  for (int k = 0; k < 4; k++) {
    left = left && xs[k] <= 0.0f;
    right = right && xs[k] >= w;
    above = above && ys[k] <= 0.0f;
    below = below && ys[k] >= h;
  }
  return left || right || above || below;
}

// Fills xy and uv from the sprite pool; returns the number of quads.
uint32_t kvo_render_build_indexed(void) {
  float *p = xy;
  float *t = uv;
  const bool fixed = kvo_fixed_width > 0 && kvo_fixed_height > 0;
  const float w = (float)(fixed ? kvo_fixed_width : kvo_screen_width);
  const float h = (float)(fixed ? kvo_fixed_height : kvo_screen_height);
  indexed_quads = 0;
  kvo_render_walk(kvo_render_frameset()->size, [&](const kvo_quad &q) {
    if (wholly_off(q, w, h)) return;
    p[0] = q.tlx, p[1] = q.tly, p[2] = q.trx, p[3] = q.try_;
    p[4] = q.blx, p[5] = q.bly, p[6] = q.brx, p[7] = q.bry;
    t[0] = q.u1, t[1] = q.v1, t[2] = q.u2, t[3] = q.v1;
    t[4] = q.u1, t[5] = q.v2, t[6] = q.u2, t[7] = q.v2;
    p += 8;
    t += 8;
    indexed_quads++;
  });
  return indexed_quads;
}

uint32_t kvo_render_indexed_quads(void) { return indexed_quads; }

// The index buffer object: quad q is the triangles (4q, 4q+1, 4q+2) and
// (4q+1, 4q+2, 4q+3), TL-TR-BL and TR-BL-BR as on the default path.
static void make_index_buffer(void) {
  static GLushort indices[KVO_MAX_SPRITES * 6];
  for (uint32_t q = 0; q < KVO_MAX_SPRITES; q++) {
    const GLushort b = (GLushort)(q * 4);
    GLushort *i = &indices[q * 6];
    i[0] = b, i[1] = (GLushort)(b + 1), i[2] = (GLushort)(b + 2);
    i[3] = (GLushort)(b + 1), i[4] = (GLushort)(b + 2), i[5] = (GLushort)(b + 3);
  }
  glGenBuffers(1, &index_buffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
}

// The state of a frame, and the draw of `quads` quads from `p` and `t`.
static void draw(const float *p, const float *t, uint32_t quads) {
  glBindTexture(GL_TEXTURE_2D, kvo_render_frameset()->textureid);
  if (kvo_alphamode != 0) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, kvo_alphamode == 1234 ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA);
  }
  glEnable(GL_TEXTURE_2D);
  if (index_buffer == 0) make_index_buffer();
  // Client-side vertex arrays: no array buffer may be bound while they are set.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, p);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, 0, t);
  glDisableClientState(GL_COLOR_ARRAY);
  glDrawElements(GL_TRIANGLES, (GLsizei)(quads * 6), GL_UNSIGNED_SHORT, nullptr);
}

void kvo_render_indexed_to_screen(void) {
  kvo_render_build_indexed();
  draw(xy, uv, indexed_quads);
  kvo_platform_swapbuffers();
}

// kvo_render_warm on this path: one quad with no area, corners at the origin.
void kvo_render_indexed_warm(void) {
  static const float nowhere[8] = {0};
  draw(nowhere, nowhere, 1);
}

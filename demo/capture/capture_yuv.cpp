// RGBA to YUV 4:2:0 with the BT.601 integer coefficients (8-bit, limited
// range), as ffmpeg's own conversion would do it: the encoder then gets its
// planes directly and a quarter less data through the pipe than RGBA. The
// row loops are kept simple, with no aliasing, for the compiler to
// vectorise (this file is built with -O3).
#include "capture_yuv.h"

#include <stdint.h>

size_t capture_yuv420p_size(int width, int height) {
  const size_t w = (size_t)width, h = (size_t)height;
  return w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2);
}

// R is byte R of a pixel and B byte 2 - R: RGBA (R = 0) or BGRA (R = 2),
// each a loop of its own with constant offsets.
template <int R>
static void luma_row(const unsigned char *__restrict in, unsigned char *__restrict out, size_t w) {
  for (size_t x = 0; x < w; x++) {
    const unsigned char *p = in + 4 * x;
    out[x] = (unsigned char)(((66 * p[R] + 129 * p[1] + 25 * p[2 - R] + 128) >> 8) + 16);
  }
}

// U and V of the 2 x 2 pixels a0 a1 over b0 b1 (RGBA each). Sums of four
// pixels, so the scale is 4 x 256: the offset 128 at that scale goes in
// before the shift, which keeps the numerator positive.
template <int R>
static inline void chroma(const unsigned char *a0, const unsigned char *a1,
                          const unsigned char *b0, const unsigned char *b1, unsigned char *u,
                          unsigned char *v) {
  const int32_t r = a0[R] + a1[R] + b0[R] + b1[R];
  const int32_t g = a0[1] + a1[1] + b0[1] + b1[1];
  const int32_t b = a0[2 - R] + a1[2 - R] + b0[2 - R] + b1[2 - R];
  *u = (unsigned char)((-38 * r - 74 * g + 112 * b + (128 << 10) + 512) >> 10);
  *v = (unsigned char)((112 * r - 94 * g - 18 * b + (128 << 10) + 512) >> 10);
}

template <int R>
static void chroma_row(const unsigned char *__restrict r0, const unsigned char *__restrict r1,
                       unsigned char *__restrict u, unsigned char *__restrict v, size_t w) {
  const size_t pairs = w / 2;
  for (size_t c = 0; c < pairs; c++) {
    const unsigned char *a = r0 + 8 * c, *b = r1 + 8 * c;
    chroma<R>(a, a + 4, b, b + 4, u + c, v + c);
  }
  if (w % 2) {  // the last column stands for itself
    const unsigned char *a = r0 + 8 * pairs, *b = r1 + 8 * pairs;
    chroma<R>(a, a, b, b, u + pairs, v + pairs);
  }
}

template <int R>
static void convert(const unsigned char *rgba, int width, int height, unsigned char *yuv) {
  const size_t w = (size_t)width, h = (size_t)height, cw = (w + 1) / 2, ch = (h + 1) / 2;
  const size_t stride = w * 4;
  unsigned char *y_plane = yuv, *u_plane = yuv + w * h, *v_plane = u_plane + cw * ch;
  // Output rows 2k and 2k + 1 (top down) are input rows h-1-2k and h-2-2k;
  // the last of an odd height pairs with itself.
  for (size_t k = 0; k < ch; k++) {
    const size_t top = 2 * k, bottom = top + 1 < h ? top + 1 : top;
    const unsigned char *r0 = rgba + (h - 1 - top) * stride;
    const unsigned char *r1 = rgba + (h - 1 - bottom) * stride;
    luma_row<R>(r0, y_plane + top * w, w);
    if (bottom != top) luma_row<R>(r1, y_plane + bottom * w, w);
    chroma_row<R>(r0, r1, u_plane + k * cw, v_plane + k * cw, w);
  }
}

void capture_bottom_up_to_yuv420p(const unsigned char *pixels, int width, int height, bool bgra,
                                  unsigned char *yuv) {
  if (bgra) convert<2>(pixels, width, height, yuv);
  else convert<0>(pixels, width, height, yuv);
}

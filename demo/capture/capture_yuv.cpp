// RGBA to YUV 4:2:0 with the BT.601 integer coefficients (8-bit, limited
// range), as ffmpeg's own conversion would do it: the encoder then gets its
// planes directly and a quarter less data through the pipe than RGBA.
#include "capture_yuv.h"

#include <stdint.h>

size_t capture_yuv420p_size(int width, int height) {
  const size_t w = (size_t)width, h = (size_t)height;
  return w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2);
}

static inline unsigned char luma(const unsigned char *p) {
  return (unsigned char)(((66 * p[0] + 129 * p[1] + 25 * p[2] + 128) >> 8) + 16);
}

void capture_rgba_bottom_up_to_yuv420p(const unsigned char *rgba, int width, int height,
                                        unsigned char *yuv) {
  const size_t w = (size_t)width, h = (size_t)height, cw = (w + 1) / 2, ch = (h + 1) / 2;
  const size_t stride = w * 4;
  unsigned char *y_plane = yuv, *u_plane = yuv + w * h, *v_plane = u_plane + cw * ch;
  // Output rows 2k and 2k + 1 (top down) are input rows h-1-2k and h-2-2k;
  // the last of an odd height pairs with itself.
  for (size_t k = 0; k < ch; k++) {
    const size_t top = 2 * k, bottom = top + 1 < h ? top + 1 : top;
    const unsigned char *r0 = rgba + (h - 1 - top) * stride;
    const unsigned char *r1 = rgba + (h - 1 - bottom) * stride;
    unsigned char *y0 = y_plane + top * w, *y1 = y_plane + bottom * w;
    for (size_t x = 0; x < w; x++) y0[x] = luma(r0 + 4 * x);
    if (bottom != top)
      for (size_t x = 0; x < w; x++) y1[x] = luma(r1 + 4 * x);
    unsigned char *u = u_plane + k * cw, *v = v_plane + k * cw;
    for (size_t c = 0; c < cw; c++) {
      const size_t a = 8 * c, b = 2 * c + 1 < w ? a + 4 : a;
      const int32_t r = r0[a] + r0[b] + r1[a] + r1[b];
      const int32_t g = r0[a + 1] + r0[b + 1] + r1[a + 1] + r1[b + 1];
      const int32_t bl = r0[a + 2] + r0[b + 2] + r1[a + 2] + r1[b + 2];
      // Sums of four pixels, so the scale is 4 x 256: the offset 128 at that
      // scale goes in before the shift, which keeps the numerator positive.
      u[c] = (unsigned char)((-38 * r - 74 * g + 112 * bl + (128 << 10) + 512) >> 10);
      v[c] = (unsigned char)((112 * r - 94 * g - 18 * bl + (128 << 10) + 512) >> 10);
    }
  }
}

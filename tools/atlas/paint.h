// Drawing helpers of the atlas painter: a float layer the size of a
// picture's trimmed rectangle, signed-distance shapes for anti-aliased
// edges, and deterministic value noise.
#ifndef TOOLS_ATLAS_PAINT_H
#define TOOLS_ATLAS_PAINT_H

#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

namespace atlas {

struct V2 {
  float x, y;
};
inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator*(V2 a, float k) { return {a.x * k, a.y * k}; }
inline float dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
inline float len(V2 a) { return sqrtf(dot(a, a)); }

struct Col {
  float r, g, b;
};
inline Col mix(Col a, Col b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline Col scale(Col c, float k) { return {c.r * k, c.g * k, c.b * k}; }
inline Col rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }

inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float smooth(float t) {
  t = clamp01(t);
  return t * t * (3 - 2 * t);
}
// Coverage of a pixel whose centre lies at signed distance d (pixels,
// negative inside) from an edge: a one-pixel anti-aliased ramp.
inline float cov(float d) { return clamp01(0.5f - d); }
// A soft edge: the ramp spread over `f` pixels inward from the boundary.
inline float feather(float d, float f) { return smooth((0.5f - d) / f); }

// ---- signed distances (pixels) ----
inline float sd_circle(V2 p, V2 c, float r) { return len(p - c) - r; }
inline float sd_box(V2 p, V2 c, V2 half) {
  V2 q = {fabsf(p.x - c.x) - half.x, fabsf(p.y - c.y) - half.y};
  V2 m = {std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
  return len(m) + std::min(std::max(q.x, q.y), 0.0f);
}
inline float sd_roundbox(V2 p, V2 c, V2 half, float r) {
  return sd_box(p, c, {half.x - r, half.y - r}) - r;
}
inline float sd_capsule(V2 p, V2 a, V2 b, float r) {
  V2 pa = p - a, ba = b - a;
  float h = clamp01(dot(pa, ba) / dot(ba, ba));
  return len(pa - ba * h) - r;
}
// Approximate distance to an axis-aligned ellipse (exact on the axes).
inline float sd_ellipse(V2 p, V2 c, V2 r) {
  V2 q = p - c;
  float k0 = len({q.x / r.x, q.y / r.y});
  float k1 = len({q.x / (r.x * r.x), q.y / (r.y * r.y)});
  if (k1 == 0) return -std::min(r.x, r.y);
  return k0 * (k0 - 1.0f) / k1;
}
// Exact distance to a closed polygon.
float sd_polygon(V2 p, const std::vector<V2> &v);

// The five-pointed star that exactly fills a w x h box (one tip up).
std::vector<V2> star_polygon(float w, float h, float inner);

// ---- noise ----
float hash2(int x, int y, uint32_t seed);  // [0, 1)
float vnoise(float x, float y, uint32_t seed);  // smooth value noise, [0, 1)
float fbm(float x, float y, uint32_t seed, int octaves = 4);

// HSV hue in [0, 1) to a fully saturated colour.
Col hue(float h);

// A layer the size of a trimmed rectangle: premultiplied float RGBA.
struct Layer {
  int w, h;
  std::vector<float> px;
  Layer(int w_, int h_) : w(w_), h(h_), px((size_t)w_ * h_ * 4, 0.0f) {}
  void over(int x, int y, Col c, float a) {
    if (x < 0 || y < 0 || x >= w || y >= h || a <= 0) return;
    a = clamp01(a);
    float *d = &px[(size_t)(y * w + x) * 4];
    d[0] = c.r * a + d[0] * (1 - a);
    d[1] = c.g * a + d[1] * (1 - a);
    d[2] = c.b * a + d[2] * (1 - a);
    d[3] = a + d[3] * (1 - a);
  }
  // Calls f(p, &colour) for each pixel centre p; f returns the alpha of the
  // colour to lay over the pixel.
  template <class F>
  void shade(F f) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        Col c{0, 0, 0};
        float a = f(V2{x + 0.5f, y + 0.5f}, &c);
        if (a > 0) over(x, y, c, a);
      }
  }
  // Multiplies the alpha (and premultiplied colour) by m(p).
  template <class F>
  void mask(F m) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        float k = clamp01(m(V2{x + 0.5f, y + 0.5f}));
        float *d = &px[(size_t)(y * w + x) * 4];
        for (int i = 0; i < 4; i++) d[i] *= k;
      }
  }
};

}  // namespace atlas

#endif

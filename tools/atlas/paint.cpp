// Drawing helpers of the atlas painter (see paint.h).
#include "paint.h"

namespace atlas {

// Keeps the smallest squared distance to an edge and flips the sign at each edge crossed, so one
// square root at the end is enough. The polygon needs at least one point.
float sd_polygon(V2 p, const std::vector<V2> &v) {
  float d = dot(p - v[0], p - v[0]);
  float s = 1.0f;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, i++) {
    V2 e = v[j] - v[i];
    V2 w = p - v[i];
    // Projects p onto the edge and clamps to its ends; two equal neighbouring points would divide
    // by 0.
    V2 b = w - e * clamp01(dot(w, e) / dot(e, e));
    d = std::min(d, dot(b, b));
    bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    // One end of the edge's y range is included and the other is not, so a corner shared by two
    // edges is not counted twice.
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * sqrtf(d);
}

std::vector<V2> star_polygon(float w, float h, float inner) {
  const float pi = 3.14159265358979f;
  std::vector<V2> v;
  // Unit star: tips at radius 1, the top tip at (0, -1); its bounds are
  // x in [-sin 72, sin 72], y in [-1, cos 36].
  const float sx = sinf(72 * pi / 180), by = cosf(36 * pi / 180);
  for (int i = 0; i < 10; i++) {
    float r = (i % 2) ? inner : 1.0f;
    float a = (-90.0f + 36.0f * i) * pi / 180;
    float x = r * cosf(a), y = r * sinf(a);
    // Maps the star's own bounds to the box: x = -sx gives 0, x = sx gives w, y = by gives h.
    v.push_back({(x + sx) / (2 * sx) * w, (y + 1) / (1 + by) * h});
  }
  return v;
}

float hash2(int x, int y, uint32_t seed) {
  uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // 24 bits fit a float exactly, so the result stays below 1.
  return (h & 0xffffff) / 16777216.0f;
}

float vnoise(float x, float y, uint32_t seed) {
  int ix = (int)floorf(x), iy = (int)floorf(y);
  float fx = x - ix, fy = y - iy;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = hash2(ix, iy, seed), b = hash2(ix + 1, iy, seed);
  float c = hash2(ix, iy + 1, seed), d = hash2(ix + 1, iy + 1, seed);
  return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

float fbm(float x, float y, uint32_t seed, int octaves) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; i++) {
    sum += vnoise(x, y, seed + 101u * i) * amp;
    norm += amp;
    x *= 2.03f;
    y *= 2.03f;
    amp *= 0.5f;
  }
  // Dividing by the summed weights keeps the range of vnoise for any octave count above 0.
  return sum / norm;
}

Col hue(float h) {
  // Wraps any input into one turn, so -0.25 becomes 0.75.
  h = h - floorf(h);
  float r = clamp01(fabsf(h * 6 - 3) - 1);
  float g = clamp01(2 - fabsf(h * 6 - 2));
  float b = clamp01(2 - fabsf(h * 6 - 4));
  return {r, g, b};
}

}  // namespace atlas

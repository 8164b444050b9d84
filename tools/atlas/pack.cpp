// Trimming and the shelf packer of the atlas maker (see atlas.h).
#include <string.h>

#include <algorithm>
#include <numeric>

#include "atlas.h"

namespace atlas {

Rect opaque_bounds(const Picture &p) {
  int x0 = p.width, y0 = p.height, x1 = -1, y1 = -1;
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++)
      if (p.alpha(x, y) != 0) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  if (x1 < 0) return Rect{};
  return Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

namespace {

// Gives the fully transparent pixels of a rectangle and of the one-pixel
// ring around it the colour of their opaque neighbours (alpha stays 0), so
// that a linearly filtered edge fades to the picture's own colour instead
// of to black. Two passes: up to two pixels away from the ink.
void bleed(std::vector<uint8_t> &img, int size, const kvo_frame_t &f) {
  const int x0 = std::max(0, (int)f.x1 - 1), y0 = std::max(0, (int)f.y1 - 1);
  const int x1 = std::min(size - 1, (int)(f.x1 + f.width)), y1 = std::min(size - 1, (int)(f.y1 + f.height));
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  std::vector<uint8_t> known((size_t)w * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) known[(size_t)y * w + x] = img[((size_t)(y + y0) * size + x + x0) * 4 + 3] != 0;
  for (int pass = 0; pass < 2; pass++) {
    std::vector<uint8_t> next = known;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        if (known[(size_t)y * w + x]) continue;
        int sum[3] = {0, 0, 0}, n = 0;
        for (int dy = -1; dy <= 1; dy++)
          for (int dx = -1; dx <= 1; dx++) {
            int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || !known[(size_t)ny * w + nx]) continue;
            const uint8_t *s = &img[((size_t)(ny + y0) * size + nx + x0) * 4];
            sum[0] += s[0], sum[1] += s[1], sum[2] += s[2], n++;
          }
        if (n == 0) continue;
        uint8_t *d = &img[((size_t)(y + y0) * size + x + x0) * 4];
        for (int i = 0; i < 3; i++) d[i] = (uint8_t)((sum[i] + n / 2) / n);
        next[(size_t)y * w + x] = 1;
      }
    known.swap(next);
  }
}

}  // namespace

std::vector<kvo_frame_t> pack(const std::vector<Picture> &pictures, int size, std::vector<uint8_t> *image) {
  std::vector<Rect> trims;
  for (const Picture &p : pictures) trims.push_back(opaque_bounds(p));
  std::vector<int> order(pictures.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return trims[a].h > trims[b].h; });

  std::vector<kvo_frame_t> rows;
  int x = 1, y = 1, shelf = 0;
  for (int i : order) {
    const Rect &t = trims[i];
    // Every picture keeps one free column at the right: it may reach the
    // column before the last (size - 2), never the last.
    if (x + t.w > size - 1) {
      y += shelf + 2;
      x = 1;
      shelf = 0;
    }
    if (t.w > size - 2 || y + t.h > size - 1) return {};
    kvo_frame_t f;
    memset(&f, 0, sizeof f);
    f.used = 1;
    f.frameset = 1;
    f.x1 = (uint32_t)x;
    f.y1 = (uint32_t)y;
    f.xoffset = (uint32_t)t.x;
    f.yoffset = (uint32_t)t.y;
    f.width = (uint32_t)t.w;
    f.height = (uint32_t)t.h;
    memcpy(f.source_name, pictures[i].name.data(), std::min(pictures[i].name.size(), (size_t)KVO_NAME_LEN));
    f.source_width = (uint32_t)pictures[i].width;
    f.source_height = (uint32_t)pictures[i].height;
    rows.push_back(f);
    x += t.w + 2;
    shelf = std::max(shelf, t.h);
  }

  if (image) {
    image->assign((size_t)size * size * 4, 0);
    for (size_t r = 0; r < rows.size(); r++) {
      const kvo_frame_t &f = rows[r];
      const Picture &p = pictures[order[r]];
      for (uint32_t yy = 0; yy < f.height; yy++)
        memcpy(&(*image)[((size_t)(f.y1 + yy) * size + f.x1) * 4],
               &p.rgba[((size_t)(f.yoffset + yy) * p.width + f.xoffset) * 4], (size_t)f.width * 4);
    }
    for (const kvo_frame_t &f : rows) bleed(*image, size, f);
  }
  return rows;
}

}  // namespace atlas

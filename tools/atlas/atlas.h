// The atlas maker: paints the 72 source pictures of the demo's frame table
// and packs them into one 2048 x 2048 RGBA image, "out.png".
// A library, so that tests/atlas can run the painter and the packer itself.
#ifndef TOOLS_ATLAS_ATLAS_H
#define TOOLS_ATLAS_ATLAS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "kvolib.h"

namespace atlas {

// 2048: the largest texture the Pi's GPU takes, room for the pictures that
// the scenes draw large painted at the size they are drawn at 1080p.
constexpr int kAtlasSize = 2048;

// One source picture at its untrimmed size: straight (not premultiplied)
// 8-bit RGBA, top row first.
struct Picture {
  std::string name;
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  uint8_t alpha(int x, int y) const { return rgba[(size_t)(y * width + x) * 4 + 3]; }
};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect &o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

// Paints the source picture that a frame-table row names, at the row's
// source size; its non-transparent pixels fill exactly the row's trimmed
// rectangle. Unknown names give an empty (fully transparent) picture.
Picture paint(const kvo_frame_t &row);
// All pictures of a table, in table order.
std::vector<Picture> paint_all(const kvo_frame_t *rows, int count);

// Bounds of the pixels whose alpha is not 0 (w = h = 0 for an empty picture).
Rect opaque_bounds(const Picture &p);

// Trims every picture to its opaque bounds, sorts by height (tallest first,
// equal heights keep the input order) and places them on shelves from the
// top-left corner: 1 px from the left and top edges, 2 px apart, a new shelf
// 2 px below the tallest picture of the last one whenever the next picture
// would reach the image's last column. Returns the frame rows in placing
// order (used = 1, frameset = 1) and, when `image` is given, the packed
// size x size RGBA image: every pixel outside the rectangles has alpha 0
// (the ring of pixels around each rectangle carries the colour of its edge
// in RGB, so that linear filtering does not darken the edges). Returns an
// empty table when the pictures do not fit.
std::vector<kvo_frame_t> pack(const std::vector<Picture> &pictures, int size,
                              std::vector<uint8_t> *image);

// Writes a width x height RGBA image (top row first) to path as an 8-bit
// RGBA PNG whose rows use only the filters None, Sub and Up, which a decoder
// undoes fastest (write_png.cpp). Returns "", or what went wrong in words
// (a failed write leaves path as it was).
std::string write_png(const char *path, const std::vector<uint8_t> &rgba, int width, int height);

// The three font strips (font.cpp; the glyph order and cells are described
// at its top).
Picture paint_font_strip(const kvo_frame_t &row);
// The glyphs of a strip in order, and its cell width in pixels (null and 0
// for a name that is no font strip).
const char *font_strip_order(const char *name);
int font_strip_cell(const char *name);

}  // namespace atlas

#endif

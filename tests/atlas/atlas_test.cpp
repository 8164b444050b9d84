// The demo's frame table and the atlas maker that draws its
// pictures and packs them into out.png (tools/atlas).
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <lodepng.h>

#include "atlas.h"
#include "demotileset.h"
#include "support/files.h"

namespace {

// The image the build wrote. The AtlasImage tests read it back and compare it with what the
// painter and packer give in this process.
const std::string kOutPng = std::string(KVO_RUN_DIR) + "/out.png";

// Paints all pictures on the first call and keeps them in a function-local static, so the tests
// share one painting. Picture i belongs to row i of demotileset, and the tests index both with the
// same number.
const std::vector<atlas::Picture> &Pictures() {
  static const std::vector<atlas::Picture> p = atlas::paint_all(demotileset, DEMO_TILESET_ROWS);
  return p;
}

// strnlen stops at KVO_NAME_LEN, so a name that fills the whole field without a terminating NUL is
// still read correctly.
std::string Name(const kvo_frame_t &f) { return std::string(f.source_name, strnlen(f.source_name, KVO_NAME_LEN)); }

// Uses EXPECT throughout, so one differing row reports all its wrong fields at once, each under
// the trace with row number and name.
void ExpectSameRow(const kvo_frame_t &got, const kvo_frame_t &want, int row) {
  SCOPED_TRACE("row " + std::to_string(row) + " " + Name(want));
  EXPECT_EQ(got.used, want.used);
  EXPECT_EQ(got.frameset, want.frameset);
  EXPECT_EQ(got.x1, want.x1);
  EXPECT_EQ(got.y1, want.y1);
  EXPECT_EQ(got.xoffset, want.xoffset);
  EXPECT_EQ(got.yoffset, want.yoffset);
  EXPECT_EQ(got.width, want.width);
  EXPECT_EQ(got.height, want.height);
  // Compares the whole field, not just the text: the bytes after the end of the name must match
  // too.
  EXPECT_EQ(0, memcmp(got.source_name, want.source_name, KVO_NAME_LEN));
  EXPECT_EQ(got.source_width, want.source_width);
  EXPECT_EQ(got.source_height, want.source_height);
}

// A decoded image: 4 bytes per pixel (R, G, B, A), row after row from the top, so pixel (x, y)
// starts at (y * w + x) * 4.
struct Decoded {
  unsigned w = 0, h = 0;
  std::vector<uint8_t> rgba;
};
// A decoding error is recorded as a failure but does not stop the caller; rgba then stays empty.
Decoded DecodeFile(const std::string &path) {
  Decoded d;
  unsigned char *px = nullptr;
  unsigned err = lodepng_decode32_file(&px, &d.w, &d.h, path.c_str());
  EXPECT_EQ(err, 0u) << path << ": " << lodepng_error_text(err);
  if (!err) d.rgba.assign(px, px + (size_t)d.w * d.h * 4);
  // lodepng hands over a malloc'd buffer that the caller frees. px starts as null, so freeing it
  // is harmless when nothing was allocated.
  free(px);
  return d;
}

// A w by h picture, transparent black except for an opaque rectangle of inkw by inkh in the top
// left corner. The ink must not be larger than the picture; with 0 by 0 ink the picture stays
// fully transparent.
atlas::Picture Blank(const char *name, int w, int h, int inkw, int inkh) {
  atlas::Picture p;
  p.name = name;
  p.width = w;
  p.height = h;
  p.rgba.assign((size_t)w * h * 4, 0);
  // Only the alpha byte (offset 3) is set, since the packer tests that use this look at bounds and
  // placement, not colour.
  for (int y = 0; y < inkh; y++)
    for (int x = 0; x < inkw; x++) p.rgba[((size_t)y * w + x) * 4 + 3] = 255;
  return p;
}

// ---- the table itself (its properties) ----

TEST(DemoTileset, RowsCarryUsedAndFramesetOne) {
  for (int i = 0; i < DEMO_TILESET_ROWS; i++) {
    EXPECT_EQ(demotileset[i].used, 1u) << i;
    EXPECT_EQ(demotileset[i].frameset, 1u) << i;
  }
}

TEST(DemoTileset, RectanglesLieInsideTheirSources) {
  for (const kvo_frame_t &f : demotileset) {
    EXPECT_LE(f.xoffset + f.width, f.source_width) << Name(f);
    EXPECT_LE(f.yoffset + f.height, f.source_height) << Name(f);
  }
}

TEST(DemoTileset, FourShelvesHeightsNeverGrowInPlacingOrder) {
  // The rows keep the frame numbers; the packer placed them tallest first,
  // shelf by shelf, left to right.
  std::vector<kvo_frame_t> placed(demotileset, demotileset + DEMO_TILESET_ROWS);
  std::sort(placed.begin(), placed.end(), [](const kvo_frame_t &a, const kvo_frame_t &b) {
    return a.y1 != b.y1 ? a.y1 < b.y1 : a.x1 < b.x1;
  });
  std::set<uint32_t> tops;
  for (size_t i = 0; i < placed.size(); i++) {
    tops.insert(placed[i].y1);
    if (i > 0) {
      EXPECT_LE(placed[i].height, placed[i - 1].height) << Name(placed[i]);
    }
  }
  EXPECT_EQ(tops, (std::set<uint32_t>{1, 383, 577, 677}));
}

TEST(DemoTileset, RectanglesTwoApartAndOneFromTheEdges) {
  uint32_t maxx = 0, maxy = 0, minx = 1u << 30, miny = 1u << 30;
  for (int i = 0; i < DEMO_TILESET_ROWS; i++) {
    const kvo_frame_t &a = demotileset[i];
    EXPECT_GE(a.x1, 1u);
    EXPECT_GE(a.y1, 1u);
    minx = std::min(minx, a.x1), miny = std::min(miny, a.y1);
    maxx = std::max(maxx, a.x1 + a.width - 1), maxy = std::max(maxy, a.y1 + a.height - 1);
    for (int j = i + 1; j < DEMO_TILESET_ROWS; j++) {
      const kvo_frame_t &b = demotileset[j];
      bool apart = a.x1 + a.width + 2 <= b.x1 || b.x1 + b.width + 2 <= a.x1 ||
                   a.y1 + a.height + 2 <= b.y1 || b.y1 + b.height + 2 <= a.y1;
      EXPECT_TRUE(apart) << Name(a) << " and " << Name(b);
    }
  }
  EXPECT_EQ(minx, 1u);
  EXPECT_EQ(miny, 1u);
  // Within the 2048 x 2048 atlas, with the column beyond the rightmost edge.
  EXPECT_EQ(maxx, 2010u);
  EXPECT_EQ(maxy, 711u);
  EXPECT_LT(maxx + 1, (uint32_t)atlas::kAtlasSize);
}

TEST(DemoTileset, NamesDistinctLongestTwentyOne) {
  std::set<std::string> names;
  size_t longest = 0;
  for (const kvo_frame_t &f : demotileset) {
    names.insert(Name(f));
    longest = std::max(longest, Name(f).size());
  }
  // As many names as rows means no duplicates, so the tests below that search a row by name can
  // find only one.
  EXPECT_EQ(names.size(), 72u);
  EXPECT_EQ(longest, 21u);
  EXPECT_EQ(Name(demotileset[0]), "smoothline0.png");
  EXPECT_EQ(Name(demotileset[1]), "white1.png");
  EXPECT_EQ(Name(demotileset[71]), "font4x5.png");
}

// ---- the painter ----

TEST(AtlasPainter, EveryPictureFillsExactlyItsTrimmedRectangle) {
  // Must be fatal: the loop indexes the pictures by table row.
  ASSERT_EQ(Pictures().size(), 72u);
  for (int i = 0; i < DEMO_TILESET_ROWS; i++) {
    const kvo_frame_t &f = demotileset[i];
    const atlas::Picture &p = Pictures()[i];
    SCOPED_TRACE(Name(f));
    EXPECT_EQ(p.name, Name(f));
    EXPECT_EQ(p.width, (int)f.source_width);
    EXPECT_EQ(p.height, (int)f.source_height);
    // The table's offsets are coordinates within the source picture, as are the bounds measured
    // from the painted one, so the two rectangles compare directly.
    atlas::Rect want{(int)f.xoffset, (int)f.yoffset, (int)f.width, (int)f.height};
    atlas::Rect got = atlas::opaque_bounds(p);
    EXPECT_TRUE(got == want) << "bounds (" << got.x << "," << got.y << " " << got.w << "x" << got.h << ")";
  }
}

TEST(AtlasPainter, EveryEdgeIsReachedByClearInk) {
  // Not by a stray alpha of 1 or 2 that another compiler or libm could round
  // away: each edge of each trimmed rectangle holds a pixel of alpha >= 8.
  for (int i = 0; i < DEMO_TILESET_ROWS; i++) {
    const kvo_frame_t &f = demotileset[i];
    const atlas::Picture &p = Pictures()[i];
    // The strongest alpha found along each edge. Corner pixels count for both edges they belong
    // to.
    int top = 0, bottom = 0, left = 0, right = 0;
    for (uint32_t x = f.xoffset; x < f.xoffset + f.width; x++) {
      top = std::max(top, (int)p.alpha((int)x, (int)f.yoffset));
      bottom = std::max(bottom, (int)p.alpha((int)x, (int)(f.yoffset + f.height - 1)));
    }
    for (uint32_t y = f.yoffset; y < f.yoffset + f.height; y++) {
      left = std::max(left, (int)p.alpha((int)f.xoffset, (int)y));
      right = std::max(right, (int)p.alpha((int)(f.xoffset + f.width - 1), (int)y));
    }
    // The smallest of the four maxima is the weakest edge, so one comparison covers all four.
    EXPECT_GE(std::min({top, bottom, left, right}), 8) << Name(f);
  }
}

TEST(AtlasPainter, PicturesAreNotEmptyShells) {
  // Each picture really covers its rectangle: at least a fifth of it is ink
  // (the thinnest are the font strips and the hatched square).
  for (int i = 0; i < DEMO_TILESET_ROWS; i++) {
    const kvo_frame_t &f = demotileset[i];
    const atlas::Picture &p = Pictures()[i];
    int ink = 0;
    for (uint32_t y = f.yoffset; y < f.yoffset + f.height; y++)
      for (uint32_t x = f.xoffset; x < f.xoffset + f.width; x++) ink += p.alpha((int)x, (int)y) != 0;
    // Multiplying the ink by 5 instead of dividing the area avoids integer rounding: a 10 by 10
    // rectangle needs at least 20 inked pixels.
    EXPECT_GE(ink * 5, (int)(f.width * f.height)) << Name(f);
  }
}

TEST(AtlasPainter, RoundPicturesHaveSoftEdges) {
  // Anti-aliased: the balls, suns, flares, drops and stars carry alpha
  // values strictly between 0 and 255 along their borders.
  for (const char *name : {"ball0.png", "ball1.png", "ping0.png", "bluesun0.png", "flare2.png",
                           "water0.png", "star1.png", "smallstar0.png", "pongsmooth0.png",
                           "smoothline0.png", "blacksmooth0.png", "orange0.png"}) {
    // The row found by name is also the index of its painted picture.
    int i = 0;
    while (Name(demotileset[i]) != name) i++;
    const atlas::Picture &p = Pictures()[i];
    int partial = 0;
    for (int y = 0; y < p.height; y++)
      for (int x = 0; x < p.width; x++) partial += p.alpha(x, y) > 0 && p.alpha(x, y) < 255;
    EXPECT_GE(partial, 20) << name;
  }
}

TEST(AtlasPainter, PlainBoxesAreOpaqueInTheirColour) {
  // r, g and b are flags, not colour values: 1 wants the channel above 150, 0 wants it at 150 or
  // below. For red1.png only the red channel may exceed 150.
  struct {
    const char *name;
    int r, g, b;
  } boxes[] = {{"white1.png", 1, 1, 1}, {"red1.png", 1, 0, 0}, {"green1.png", 0, 1, 0}, {"blue1.png", 0, 0, 1}};
  for (auto &box : boxes) {
    int i = 0;
    while (Name(demotileset[i]) != box.name) i++;
    const atlas::Picture &p = Pictures()[i];
    // Samples the single pixel at column 50, row 50 of the source picture, away from the top and
    // left borders.
    const uint8_t *c = &p.rgba[((size_t)50 * p.width + 50) * 4];
    EXPECT_EQ(c[3], 255) << box.name;
    EXPECT_EQ(c[0] > 150, box.r == 1) << box.name;
    EXPECT_EQ(c[1] > 150, box.g == 1) << box.name;
    EXPECT_EQ(c[2] > 150, box.b == 1) << box.name;
  }
}

// Paints a second time in the same process and compares all bytes with the shared set.
// SameBuildSameBytes depends on this, since it paints afresh before comparing with the file.
TEST(AtlasPainter, Deterministic) {
  std::vector<atlas::Picture> again = atlas::paint_all(demotileset, DEMO_TILESET_ROWS);
  for (int i = 0; i < DEMO_TILESET_ROWS; i++) EXPECT_EQ(again[i].rgba, Pictures()[i].rgba) << i;
}

// ---- the font strips ----

TEST(AtlasFonts, GlyphOrderAndCells) {
  // A character's position in this string is the number of its cell in the strip, so changing the
  // order changes which glyph is drawn where.
  EXPECT_STREQ(atlas::font_strip_order("civfont_uppercase.png"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,:;!?'-+/()");
  EXPECT_STREQ(atlas::font_strip_order("civfontorange.png"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,:;!?'-+/()");
  // The small font has 41 glyphs against 48 in the other two: it lacks the colon, semicolon,
  // apostrophe, plus, slash and both parentheses.
  EXPECT_STREQ(atlas::font_strip_order("font4x5.png"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,!?-");
  EXPECT_EQ(atlas::font_strip_cell("civfont_uppercase.png"), 8);
  EXPECT_EQ(atlas::font_strip_cell("font4x5.png"), 5);
  // A picture that is not a font strip has no glyph order.
  EXPECT_EQ(atlas::font_strip_order("white1.png"), nullptr);
}

// Every glyph has ink only inside its cell, leaves the cell's last column
// free, and no two glyphs of a strip are the same picture.
TEST(AtlasFonts, EveryGlyphHasItsOwnCell) {
  for (int row : {69, 70, 71}) {
    const kvo_frame_t &f = demotileset[row];
    const atlas::Picture &p = Pictures()[row];
    const std::string order = atlas::font_strip_order(f.source_name);
    const int cell = atlas::font_strip_cell(f.source_name);
    SCOPED_TRACE(Name(f));
    std::set<std::vector<uint8_t>> seen;
    for (size_t n = 0; n < order.size(); n++) {
      // The cell as on/off values in a fixed scan order, so two glyphs have equal vectors exactly
      // when they have the same shape, whatever their colour.
      std::vector<uint8_t> bits;
      int ink = 0;
      for (int y = 0; y < (int)f.height; y++)
        for (int x = 0; x < cell; x++) {
          int px = (int)n * cell + x;
          // The last cell may reach past the picture's right edge, because its free column need
          // not exist in the file. Columns out there count as empty instead of being read.
          bool on = px < p.width && p.alpha(px, y) != 0;
          bits.push_back(on);
          ink += on;
          if (x == cell - 1) {
            EXPECT_FALSE(on) << "glyph '" << order[n] << "' runs into the gap";
          }
        }
      EXPECT_GT(ink, 0) << "glyph '" << order[n] << "'";
      // insert reports false in second when the same shape is already in the set.
      EXPECT_TRUE(seen.insert(bits).second) << "glyph '" << order[n] << "' repeats another";
    }
    // Nothing beyond the last glyph, nothing below the glyph rows.
    for (int y = 0; y < p.height; y++)
      for (int x = 0; x < p.width; x++)
        if (x >= (int)order.size() * cell || y >= (int)f.height) {
          // Fatal, so a misplaced strip stops at its first stray pixel instead of reporting
          // thousands.
          ASSERT_EQ(p.alpha(x, y), 0) << x << "," << y;
        }
  }
}

TEST(AtlasFonts, LettersLookLikeLetters) {
  // A few glyphs of each font, pixel for pixel ('#' ink).
  auto glyph = [](int row, char c, int w, int h) {
    const kvo_frame_t &f = demotileset[row];
    const atlas::Picture &p = Pictures()[row];
    const char *order = atlas::font_strip_order(f.source_name);
    // The glyph starts at its index times the cell width: 'H' is index 7, so in a strip with
    // 8-pixel cells it starts at column 56.
    int n = (int)(strchr(order, c) - order), cell = atlas::font_strip_cell(f.source_name);
    std::string s;
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) s += p.alpha(n * cell + x, y) ? '#' : '.';
      s += '\n';
    }
    return s;
  };
  EXPECT_EQ(glyph(70, 'H', 7, 7), "##...##\n##...##\n##...##\n#######\n##...##\n##...##\n##...##\n");
  EXPECT_EQ(glyph(69, 'O', 7, 7), ".#####.\n##...##\n##...##\n##...##\n##...##\n##...##\n.#####.\n");
  EXPECT_EQ(glyph(71, 'A', 4, 5), ".##.\n#..#\n####\n#..#\n#..#\n");
  EXPECT_EQ(glyph(71, 'L', 4, 5), "#...\n#...\n#...\n#...\n####\n");
}

TEST(AtlasFonts, OrangeStripIsOrangeWhiteStripIsWhite) {
  const atlas::Picture &orange = Pictures()[69], &white = Pictures()[70];
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 381; x++) {
      if (white.alpha(x, y)) {
        const uint8_t *c = &white.rgba[((size_t)y * white.width + x) * 4];
        // Full white at full alpha for each inked pixel: this strip has no softened edges.
        ASSERT_TRUE(c[0] == 255 && c[1] == 255 && c[2] == 255 && c[3] == 255);
      }
      if (orange.alpha(x, y)) {
        const uint8_t *c = &orange.rgba[((size_t)y * orange.width + x) * 4];
        // The green range leaves room for shading within the glyphs, while alpha must still be
        // exactly 255.
        ASSERT_TRUE(c[0] > 200 && c[1] > 60 && c[1] < 240 && c[2] < 130 && c[3] == 255);
      }
    }
}

// ---- the packer ----

TEST(AtlasPacker, ReproducesTheDemoTableRowForRow) {
  // Placed tallest first; each row found again by its name.
  std::vector<kvo_frame_t> rows = atlas::pack(Pictures(), atlas::kAtlasSize, nullptr);
  ASSERT_EQ(rows.size(), 72u);
  for (int i = 0; i < DEMO_TILESET_ROWS; i++) {
    const kvo_frame_t *got = nullptr;
    for (const kvo_frame_t &f : rows)
      if (Name(f) == Name(demotileset[i])) got = &f;
    ASSERT_NE(got, nullptr) << Name(demotileset[i]);
    ExpectSameRow(*got, demotileset[i], i);
  }
}

TEST(AtlasPacker, OrderOfTheInputDoesNotMatterBeyondEqualHeights) {
  // Reversed input: the sort brings the tallest first again; only pictures of
  // equal height keep their (now reversed) input order.
  std::vector<atlas::Picture> reversed(Pictures().rbegin(), Pictures().rend());
  std::vector<kvo_frame_t> rows = atlas::pack(reversed, atlas::kAtlasSize, nullptr);
  ASSERT_EQ(rows.size(), 72u);
  EXPECT_EQ(Name(rows[0]), "bluesun0.png");  // the two suns are the tallest,
  EXPECT_EQ(Name(rows[1]), "bluesun1.png");  // the later of them now first
  EXPECT_EQ(rows[1].x1, 403u);
}

TEST(AtlasPacker, ShelfRules) {
  // 1 px from the edges, 2 px apart; a picture may reach column size - 2
  // but not the last column; a new shelf 2 px below the tallest.
  std::vector<atlas::Picture> p = {Blank("a", 10, 10, 10, 10), Blank("b", 8, 8, 8, 8), Blank("c", 8, 6, 8, 6),
                                   Blank("d", 4, 4, 4, 4)};
  // size 32: a at x 1..10, b at 13..20, c at 23..30 (column 30 = size - 2: fits)
  std::vector<kvo_frame_t> rows = atlas::pack(p, 32, nullptr);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].x1, 1u); EXPECT_EQ(rows[0].y1, 1u);
  EXPECT_EQ(rows[1].x1, 13u); EXPECT_EQ(rows[1].y1, 1u);
  EXPECT_EQ(rows[2].x1, 23u); EXPECT_EQ(rows[2].y1, 1u);
  EXPECT_EQ(rows[3].x1, 1u); EXPECT_EQ(rows[3].y1, 13u);  // 1 + 10 + 2
  // size 31: c would reach column 30, the last one: it starts the next shelf.
  rows = atlas::pack(p, 31, nullptr);
  ASSERT_EQ(rows.size(), 4u);
  // The new shelf clears the tallest picture of the first one, a, not its neighbour b: 1 + 10 + 2
  // = 13.
  EXPECT_EQ(rows[2].x1, 1u); EXPECT_EQ(rows[2].y1, 13u);
  // d follows c on the second shelf: 1 + 8 + 2 = 11.
  EXPECT_EQ(rows[3].x1, 11u); EXPECT_EQ(rows[3].y1, 13u);
}

TEST(AtlasPacker, TrimsToOpaqueBoundsAndKeepsSourceSize) {
  // Starts without ink; the loop then marks columns 5 to 8 and rows 3 to 7 with alpha 1, the
  // faintest value that must still count as opaque when trimming.
  atlas::Picture p = Blank("t", 20, 12, 0, 0);
  for (int y = 3; y < 8; y++)
    for (int x = 5; x < 9; x++) p.rgba[((size_t)y * 20 + x) * 4 + 3] = 1;
  std::vector<uint8_t> image;
  // The source is 20 wide and the atlas only 16, yet it fits, because only the trimmed 4 by 5
  // rectangle is placed.
  std::vector<kvo_frame_t> rows = atlas::pack({p}, 16, &image);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].xoffset, 5u); EXPECT_EQ(rows[0].yoffset, 3u);
  EXPECT_EQ(rows[0].width, 4u); EXPECT_EQ(rows[0].height, 5u);
  EXPECT_EQ(rows[0].source_width, 20u); EXPECT_EQ(rows[0].source_height, 12u);
  EXPECT_EQ(image.size(), 16u * 16u * 4u);
  // The first inked pixel, (5, 3) in the source, lands at (1, 1) in the atlas with its alpha of 1
  // unchanged.
  EXPECT_EQ(image[((size_t)1 * 16 + 1) * 4 + 3], 1);
}

TEST(AtlasPacker, RefusesWhatDoesNotFit) {
  EXPECT_TRUE(atlas::pack({Blank("w", 40, 4, 40, 4)}, 32, nullptr).empty());
  // Either picture would fit alone. The second would need columns or rows 23 to 42 of 32, and the
  // result is then empty, not a list of those that did fit.
  EXPECT_TRUE(atlas::pack({Blank("a", 20, 20, 20, 20), Blank("b", 20, 20, 20, 20)}, 32, nullptr).empty());
}

// ---- out.png as the build made it ----

TEST(AtlasImage, OutPngIsTheSquarePackedPicture) {
  Decoded img = DecodeFile(kOutPng);
  ASSERT_EQ(img.w, (unsigned)atlas::kAtlasSize);
  ASSERT_EQ(img.h, (unsigned)atlas::kAtlasSize);
  std::vector<uint8_t> inside((size_t)atlas::kAtlasSize * atlas::kAtlasSize);
  for (int i = 0; i < DEMO_TILESET_ROWS; i++) {
    const kvo_frame_t &f = demotileset[i];
    const atlas::Picture &p = Pictures()[i];
    for (uint32_t y = 0; y < f.height; y++)
      for (uint32_t x = 0; x < f.width; x++) {
        inside[(size_t)(f.y1 + y) * atlas::kAtlasSize + f.x1 + x] = 1;
        const uint8_t *a = &img.rgba[((size_t)(f.y1 + y) * atlas::kAtlasSize + f.x1 + x) * 4];
        const uint8_t *b = &p.rgba[((size_t)(f.yoffset + y) * p.width + f.xoffset + x) * 4];
        if (b[3] != 0) {
          ASSERT_EQ(0, memcmp(a, b, 4)) << Name(f) << " at " << x << "," << y;
        } else {
          ASSERT_EQ(a[3], 0) << Name(f) << " at " << x << "," << y;
        }
      }
  }
  size_t outside_ink = 0;
  for (size_t i = 0; i < inside.size(); i++)
    if (!inside[i] && img.rgba[i * 4 + 3] != 0) outside_ink++;
  EXPECT_EQ(outside_ink, 0u) << "pixels outside the 72 rectangles must be fully transparent";
}

TEST(AtlasImage, RingAroundEachRectangleCarriesItsEdgeColour) {
  // Alpha 0 outside the rectangles, but the ring of pixels next to an edge
  // has the edge's colour, so that filtered edges do not fade to black.
  Decoded img = DecodeFile(kOutPng);
  ASSERT_EQ(img.w, (unsigned)atlas::kAtlasSize);
  auto px = [&](uint32_t x, uint32_t y) { return &img.rgba[((size_t)y * atlas::kAtlasSize + x) * 4]; };
  const kvo_frame_t &red = demotileset[2];  // red1.png, opaque to its edges
  const uint8_t *edge = px(red.x1, red.y1 + 49), *ring = px(red.x1 - 1, red.y1 + 49);
  EXPECT_EQ(ring[3], 0);
  EXPECT_EQ(edge[3], 255);
  EXPECT_GT(ring[0], 150);
  EXPECT_NEAR(ring[0], edge[0], 40);
  EXPECT_NEAR(ring[1], edge[1], 40);
  EXPECT_NEAR(ring[2], edge[2], 40);
  const kvo_frame_t &white = demotileset[1];  // white1.png, below its bottom edge
  const uint8_t *below = px(white.x1 + 49, white.y1 + white.height);
  EXPECT_EQ(below[3], 0);
  EXPECT_GT(below[0] + below[1] + below[2], 3 * 150);
}

TEST(AtlasImage, SameBuildSameBytes) {
  std::vector<uint8_t> image;
  ASSERT_EQ(atlas::pack(atlas::paint_all(demotileset, DEMO_TILESET_ROWS), atlas::kAtlasSize, &image).size(), 72u);
  kvo_test::TempDir dir("atlas-test");
  const std::string again = dir.path() + "/again.png";
  ASSERT_EQ(atlas::write_png(again.c_str(), image, atlas::kAtlasSize, atlas::kAtlasSize), "");
  std::string file, made;
  ASSERT_TRUE(kvo_test::ReadFile(kOutPng, &file)) << kOutPng;
  ASSERT_TRUE(kvo_test::ReadFile(again, &made));
  EXPECT_EQ(file.size(), made.size());
  EXPECT_TRUE(file == made);
}

// The start decodes out.png on its fast path, whose cost is in undoing the
// rows' filters: an 8-bit RGBA picture, not interlaced, one zlib stream of
// rows filtered with None, Sub or Up only (Average and Paeth take a chain
// of dependent steps a pixel).
TEST(AtlasImage, OutPngIsPlainRgbaWithCheapFiltersOnly) {
  std::string file;
  ASSERT_TRUE(kvo_test::ReadFile(kOutPng, &file)) << kOutPng;
  const unsigned char *b = (const unsigned char *)file.data();
  ASSERT_GT(file.size(), 33u);
  ASSERT_EQ(memcmp(b + 12, "IHDR", 4), 0);
  EXPECT_EQ(b[24], 8) << "bit depth";
  EXPECT_EQ(b[25], 6) << "colour type RGBA";
  EXPECT_EQ(b[28], 0) << "interlace";
  std::string zlib;
  for (size_t at = 8; at + 12 <= file.size();) {
    const size_t length = (size_t)b[at] << 24 | (size_t)b[at + 1] << 16 | (size_t)b[at + 2] << 8 | b[at + 3];
    ASSERT_LE(at + 12 + length, file.size());
    if (memcmp(b + at + 4, "IDAT", 4) == 0) zlib.append(file, at + 8, length);
    at += 12 + length;
  }
  unsigned char *rows = nullptr;
  size_t size = 0;
  ASSERT_EQ(lodepng_zlib_decompress(&rows, &size, (const unsigned char *)zlib.data(), zlib.size(),
                                    &lodepng_default_decompress_settings), 0u);
  const size_t stride = (size_t)atlas::kAtlasSize * 4 + 1;
  ASSERT_EQ(size, stride * atlas::kAtlasSize);
  int costly = 0;
  for (int y = 0; y < atlas::kAtlasSize; y++)
    if (rows[(size_t)y * stride] > 2) costly++;
  free(rows);
  EXPECT_EQ(costly, 0) << "rows filtered with Average or Paeth";
}

TEST(WritePng, GivesBackItsPixelsAndSaysWhenItCannotWrite) {
  // Rows that each filter suits: flat, a ramp across, a copy of the row above, noise.
  const int w = 37, h = 6;
  std::vector<uint8_t> rgba((size_t)w * h * 4);
  uint32_t seed = 12345;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w * 4; x++) {
      uint8_t &v = rgba[(size_t)y * w * 4 + x];
      seed = seed * 1103515245u + 12345u;
      v = y == 0 ? 7 : y == 1 ? (uint8_t)(x * 3) : y == 2 ? rgba[(size_t)(y - 1) * w * 4 + x] : (uint8_t)(seed >> 24);
    }
  kvo_test::TempDir dir("atlas-test");
  const std::string path = dir.path() + "/small.png";
  ASSERT_EQ(atlas::write_png(path.c_str(), rgba, w, h), "");
  Decoded back = DecodeFile(path);
  EXPECT_EQ(back.w, (unsigned)w);
  EXPECT_EQ(back.h, (unsigned)h);
  EXPECT_TRUE(back.rgba == rgba);
  EXPECT_NE(atlas::write_png((dir.path() + "/no/such/folder/x.png").c_str(), rgba, w, h), "");
  EXPECT_NE(atlas::write_png(path.c_str(), rgba, w, h + 1), "") << "too few pixels for the size";
  // A write that fails part way, as on a full disk (the file it writes
  // first, beside the path, leads to /dev/full here), is said; what was at
  // the path stays as it was, and nothing is left beside it.
  const std::string kept = dir.path() + "/kept.png";
  ASSERT_TRUE(kvo_test::WriteFile(kept, "before"));
  ASSERT_EQ(symlink("/dev/full", (kept + ".new").c_str()), 0);
  EXPECT_NE(atlas::write_png(kept.c_str(), rgba, w, h), "");
  struct stat st;
  ASSERT_EQ(lstat(kept.c_str(), &st), 0);
  ASSERT_TRUE(S_ISREG(st.st_mode)) << "the link was put in its place";
  std::string now;
  ASSERT_TRUE(kvo_test::ReadFile(kept, &now));
  EXPECT_EQ(now, "before");
  EXPECT_FALSE(kvo_test::Exists(kept + ".new"));
}

}  // namespace

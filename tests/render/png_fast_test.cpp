// The fast path for 8-bit RGBA PNGs (png_rgba8.h): the pixels LodePNG gives
// for every filter type and picture shape, with the data in one IDAT or
// several; anything it does not take (another chunk, a wrong CRC, a filter
// type past 4, another colour type, interlacing) is left to LodePNG, whose
// pixels or failure the decode then gives.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lodepng.h>

#include "kvolib_platform.h"
#include "png_rgba8.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Pixels whose neighbours differ, so that every filter has work to do.
Bytes Picture(unsigned w, unsigned h) {
  // Four bytes a pixel, without padding or filter bytes; the same size always gives the same
  // picture, as the seed is fixed.
  Bytes rgba((size_t)w * h * 4);
  uint32_t x = 12345;
  for (unsigned char &b : rgba) {
    // Unsigned arithmetic wraps at 32 bits, which this generator relies on. The top byte is taken
    // because the low bits of such a sequence repeat after a short while.
    x = x * 1103515245u + 12345u;
    b = (unsigned char)(x >> 24);
  }
  // Copies the red of every even pixel to the pixel after it. The bound leaves the last pair
  // alone, so a 2x2 picture of 16 bytes gets just one copy, byte 0 to byte 4.
  for (size_t i = 0; i + 8 < rgba.size(); i += 8) rgba[i + 4] = rgba[i];  // some runs, too
  return rgba;
}

// rows' filter types, one per row, cycled; colortype 6 or 2; interlaced or not.
Bytes Encode(const Bytes &rgba, unsigned w, unsigned h, const std::vector<unsigned char> &filters,
             LodePNGColorType type = LCT_RGBA, unsigned interlace = 0) {
  LodePNGState state;
  lodepng_state_init(&state);
  // The encoder would otherwise be free to choose another colour type than the one asked for.
  state.encoder.auto_convert = 0;
  state.encoder.filter_palette_zero = 0;
  // An identifying text chunk would be one more chunk in the file, and the fast path leaves such
  // files to LodePNG.
  state.encoder.add_id = 0;
  // The encoder keeps only a pointer to this list, so it has to live until lodepng_encode has
  // returned.
  std::vector<unsigned char> per_row(h);
  // With filters 0 to 4, a picture of 7 rows gets 0, 1, 2, 3, 4, 0, 1. The list must not be empty,
  // or the remainder divides by zero.
  for (unsigned y = 0; y < h; y++) per_row[y] = filters[y % filters.size()];
  state.encoder.filter_strategy = LFS_PREDEFINED;
  state.encoder.predefined_filters = per_row.data();
  // Only the file's type changes. The input stays 8-bit RGBA, the default of info_raw, so for RGB
  // the encoder drops the alpha itself.
  state.info_png.color.colortype = type;
  state.info_png.color.bitdepth = 8;
  state.info_png.interlace_method = interlace;
  unsigned char *png = nullptr;
  size_t size = 0;
  EXPECT_EQ(lodepng_encode(&png, &size, rgba.data(), w, h, &state), 0u);
  Bytes out(png, png + size);
  free(png);
  lodepng_state_cleanup(&state);
  return out;
}

uint32_t Be32(const unsigned char *p) {
  // Each byte is widened before the shift: as a plain int, a first byte of 128 or more would
  // overflow the sign bit.
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
void PutBe32(Bytes &b, uint32_t v) {
  // Highest byte first, so 13 is written as 0, 0, 0, 13.
  for (int i = 3; i >= 0; i--) b.push_back((unsigned char)(v >> (8 * i)));
}
// Appends one PNG chunk: length, type, data, CRC. The length counts the data alone, while the CRC
// covers the type and the data, hence n + 4 bytes starting at `from`. With n = 0 the data may be
// null.
void Chunk(Bytes &out, const char *type, const unsigned char *data, size_t n) {
  PutBe32(out, (uint32_t)n);
  const size_t from = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + n);
  PutBe32(out, lodepng_crc32(&out[from], n + 4));
}

// The same file with its picture data in `pieces` IDATs, and `extra` (a
// whole chunk) after the header.
Bytes Rechunk(const Bytes &png, int pieces, const Bytes &extra = {}) {
  Bytes data, out;
  out.reserve(png.size() + extra.size() + 12 * (size_t)pieces);
  out.assign(png.begin(), png.begin() + 33);  // signature and IHDR
  out.insert(out.end(), extra.begin(), extra.end());
  // 33 is the 8-byte signature plus the 25 bytes of the IHDR chunk. Every chunk has 12 bytes
  // around its data, so the walk moves on by n + 12 and stops when fewer than 12 remain. Chunks
  // other than IDAT are dropped.
  for (size_t at = 33; at + 12 <= png.size();) {
    const uint32_t n = Be32(&png[at]);
    if (!memcmp(&png[at + 4], "IDAT", 4)) data.insert(data.end(), &png[at + 8], &png[at + 8] + n);
    at += n + 12;
  }
  // Rounded up so that no extra piece is left over: 100 bytes in 3 pieces gives a step of 34 and
  // IDATs of 34, 34 and 32 bytes. The cuts may fall anywhere, as a decoder joins the IDATs into
  // one stream.
  const size_t step = data.size() / pieces + 1;
  for (size_t at = 0; at < data.size(); at += step)
    Chunk(out, "IDAT", &data[at], std::min(step, data.size() - at));
  Chunk(out, "IEND", nullptr, 0);
  return out;
}

// The result of either decoder in one form, for comparing. When decoding fails the pixels stay
// empty; only ByTheLibrary fills in failure.
struct Decoded {
  bool ok = false;
  Bytes pixels;
  std::string failure;
};

Decoded ByLodePng(const Bytes &png) {
  Decoded d;
  unsigned char *p = nullptr;
  unsigned w = 0, h = 0;
  // The reference: decode32 gives 8-bit RGBA whatever the file's colour type, so the size is w * h
  // * 4 in each case.
  d.ok = lodepng_decode32(&p, &w, &h, png.data(), png.size()) == 0;
  if (d.ok) d.pixels.assign(p, p + (size_t)w * h * 4);
  free(p);
  return d;
}

Decoded ByTheLibrary(const Bytes &png) {
  Decoded d;
  uint32_t w = 0, h = 0;
  // The decode used by the library itself, which may take the fast path or fall back to LodePNG.
  // The pixels are the caller's to free.
  unsigned char *p = kvo_platform_decodepng(nullptr, png.data(), (int32_t)png.size(), &w, &h);
  d.ok = p != nullptr;
  if (p) d.pixels.assign(p, p + (size_t)w * h * 4);
  d.failure = kvo_loadpng_failure();
  free(p);
  return d;
}

// Tries a tiny unfiltered picture. Null means the fast path is not built in, and the tests that
// need a result from it are then skipped.
bool FastPathBuilt() {
  const Bytes png = Encode(Picture(2, 2), 2, 2, {0});
  unsigned char *p = kvo_png_rgba8_decode(png.data(), png.size(), 2, 2);
  free(p);
  return p != nullptr;
}

struct Shape {
  unsigned w, h;
};

TEST(PngFast, EveryFilterAndShapeGivesLodePngsPixels) {
  if (!FastPathBuilt()) GTEST_SKIP() << "built without libdeflate";
  // Each type alone and then mixed, in both directions. A list starting with 2, 3 or 4 puts a
  // filter that looks upwards on the first row, where the missing row above counts as zeros.
  const std::vector<std::vector<unsigned char>> kFilters = {{0}, {1}, {2}, {3}, {4}, {0, 1, 2, 3, 4},
                                                            {4, 3, 2, 1, 0}};
  // A width of 1 leaves no left neighbour and a height of 1 no row above. With 7 filter lists and
  // 1 or 3 IDATs this makes 98 files.
  const Shape kShapes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {37, 23}, {64, 64}, {300, 7}};
  for (const Shape &s : kShapes) {
    for (const auto &filters : kFilters) {
      for (int pieces : {1, 3}) {
        const Bytes png = Rechunk(Encode(Picture(s.w, s.h), s.w, s.h, filters), pieces);
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " filters from " +
                     std::to_string(filters[0]) + ", " + std::to_string(pieces) + " IDAT");
        const Decoded want = ByLodePng(png);
        ASSERT_TRUE(want.ok);
        unsigned char *fast = kvo_png_rgba8_decode(png.data(), png.size(), s.w, s.h);
        // Called directly, because the library falls back to LodePNG: equal pixels from it alone
        // would not show that the fast path took the file.
        ASSERT_NE(fast, nullptr);
        EXPECT_EQ(Bytes(fast, fast + want.pixels.size()), want.pixels);
        free(fast);
        EXPECT_EQ(ByTheLibrary(png).pixels, want.pixels);
      }
    }
  }
}

TEST(PngFast, TheAtlasGivesLodePngsPixels) {
  if (!FastPathBuilt()) GTEST_SKIP() << "built without libdeflate";
  std::vector<unsigned char> png;
  ASSERT_EQ(lodepng::load_file(png, std::string(KVO_RUN_DIR) + "/out.png"), 0u);
  const Decoded want = ByLodePng(png);
  ASSERT_TRUE(want.ok);
  unsigned w = 0, h = 0;
  LodePNGState state;
  lodepng_state_init(&state);
  // Reads only the header. The fast path is handed the width and height by its caller, so they are
  // needed first.
  ASSERT_EQ(lodepng_inspect(&w, &h, &state, png.data(), png.size()), 0u);
  lodepng_state_cleanup(&state);
  unsigned char *fast = kvo_png_rgba8_decode(png.data(), png.size(), w, h);
  ASSERT_NE(fast, nullptr);
  // Compared as a bool, so a mismatch is reported without listing pixels.
  EXPECT_TRUE(Bytes(fast, fast + want.pixels.size()) == want.pixels);
  free(fast);
}

// What the fast path leaves alone: LodePNG's pixels, or its failure.
struct LeftCase {
  const char *name;
  // A plain function pointer, which lambdas without captures convert to. The file is built when
  // its test runs, so the EXPECTs inside the lambdas belong to that test.
  Bytes (*make)();
};

// All five filter types over 8 rows, in one plain RGBA file. AnotherChunk, WrongDataCrc and
// CutShort each spoil or add one thing.
Bytes Base() { return Encode(Picture(16, 8), 16, 8, {0, 1, 2, 3, 4}); }

const LeftCase kLeft[] = {
    {"AnotherChunk",
     [] {
       Bytes text;
       const char kText[] = "Comment\0hello";
       // A tEXt chunk is a keyword, a zero byte and the text. sizeof less the final zero gives all
       // 13 bytes, where strlen would stop after the 7 of the keyword.
       Chunk(text, "tEXt", (const unsigned char *)kText, sizeof kText - 1);
       return Rechunk(Base(), 1, text);
     }},
    {"WrongDataCrc",
     [] {
       Bytes png = Base();
       // The 12 bytes at the end are the empty IEND chunk, so the byte before them is the last of
       // the CRC. Flipping a bit is sure to change it.
       png[png.size() - 12 - 1] ^= 1;  // the last IDAT's CRC
       return png;
     }},
    {"FilterPastFour",
     [] {
       // A stored deflate block of 2 rows of 1 pixel with filter 5.
       const unsigned char raw[] = {5, 1, 2, 3, 4, 0, 5, 6, 7, 8};
       unsigned char *z = nullptr;
       size_t zn = 0;
       // Properly compressed, and later given a correct chunk CRC, so that the filter type is the
       // only thing out of order.
       EXPECT_EQ(lodepng_zlib_compress(&z, &zn, raw, sizeof raw, &lodepng_default_compress_settings), 0u);
       // The signature and IHDR are borrowed from a real 1x2 picture, so size and header CRC are
       // right for the two rows.
       Bytes png = Encode(Picture(1, 2), 1, 2, {0}), out(png.begin(), png.begin() + 33);
       Chunk(out, "IDAT", z, zn);
       Chunk(out, "IEND", nullptr, 0);
       free(z);
       return out;
     }},
    {"DataPastThePicture",
     [] {
       // Two rows of 16 pixels need 2 * 65 = 130 bytes, each row led by its filter byte, here 0.
       // Seven more make 137.
       Bytes raw(2 * (16 * 4 + 1) + 7, 0);
       unsigned char *z = nullptr;
       size_t zn = 0;
       EXPECT_EQ(lodepng_zlib_compress(&z, &zn, raw.data(), raw.size(), &lodepng_default_compress_settings), 0u);
       Bytes png = Encode(Picture(16, 2), 16, 2, {0}), out(png.begin(), png.begin() + 33);
       Chunk(out, "IDAT", z, zn);
       Chunk(out, "IEND", nullptr, 0);
       free(z);
       return out;
     }},
    {"Rgb", [] { return Encode(Picture(16, 8), 16, 8, {1}, LCT_RGB); }},
    {"Interlaced", [] { return Encode(Picture(16, 8), 16, 8, {1}, LCT_RGBA, 1); }},
    {"CutShort",
     [] {
       Bytes png = Base();
       // Takes away the 12 bytes of IEND and 18 more, which cuts into the IDAT. The header stays
       // whole, so the test can still read the size.
       png.resize(png.size() - 30);
       return png;
     }},
};

class PngLeft : public testing::TestWithParam<LeftCase> {};

TEST_P(PngLeft, IsLodePngsToDecode) {
  const Bytes png = GetParam().make();
  unsigned w = 0, h = 0;
  LodePNGState state;
  lodepng_state_init(&state);
  // Every case must keep a valid signature and IHDR, since the size given to the fast path comes
  // from there.
  ASSERT_EQ(lodepng_inspect(&w, &h, &state, png.data(), png.size()), 0u);
  lodepng_state_cleanup(&state);
  // The fast path has to decline by itself; the comparison after it then shows that the library
  // falls back to LodePNG's result.
  EXPECT_EQ(kvo_png_rgba8_decode(png.data(), png.size(), w, h), nullptr);
  const Decoded want = ByLodePng(png), got = ByTheLibrary(png);
  EXPECT_EQ(got.ok, want.ok);
  // Holds for failures too, where both sides are empty.
  EXPECT_EQ(got.pixels, want.pixels);
  if (!want.ok) {
    EXPECT_NE(got.failure, "");
  }
}

// The case's name becomes part of the test's name, where GoogleTest accepts only letters, digits
// and underscores, and each must be unique.
INSTANTIATE_TEST_SUITE_P(Files, PngLeft, testing::ValuesIn(kLeft),
                         [](const testing::TestParamInfo<LeftCase> &i) { return std::string(i.param.name); });

}  // namespace

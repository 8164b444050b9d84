// Framesets, frame lookup and PNG images and the demo's load of
// its atlas, on a real GL context.
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <array>

#include <GLES/gl.h>
#include <gtest/gtest.h>
#include <lodepng.h>

#include "demotileset.h"
#include "gl_support.h"

using namespace kvo_render_test;

namespace {

// The atlas on disk, in the folder the build passes as KVO_RUN_DIR. The tests that do not name it
// load small PNGs encoded in memory, damaged bytes or paths that do not exist.
const std::string kOutPng = std::string(KVO_RUN_DIR) + "/out.png";

// The framesets, frames and their counts are globals, so they are reset around each test; that is
// why tests can expect absolute counts such as 1 frameset or 5 frames. The window must exist
// before a test body runs, since the GL calls there need a current context.
class Loading : public testing::Test {
 protected:
  void SetUp() override {
    EnsureWindow();
    ResetPools();
  }
  // Some tests set the counts by hand (990 frames, all framesets taken); the reset keeps that from
  // reaching the next test.
  void TearDown() override { ResetPools(); }
};

// Passes bytes together with a file name that has no file behind it, so a successful load can only
// have used the bytes. The result is the frameset's index, but 0 also means failure, so callers
// look at kvo_framesets as well.
int32_t LoadMemory(const std::vector<unsigned char> &png, const kvo_frame_t *rows, int32_t n) {
  return kvo_loadframeset("no-such-file.png", png.data(), (int32_t)png.size(), rows, n);
}

// ---- kvo_loadframeset ----

TEST_F(Loading, MissingFileReturnsZeroLeavesPoolsAndPrintsOneLine) {
  std::vector<unsigned char> png = TestPng(4, 4);
  kvo_frame_t rows[2] = {Frame("a", 1, 1, 0, 0, 2, 2), Frame("b", 1, 1, 0, 0, 1, 1)};
  // One good load first, so that the failing one has entries and a bound texture it could disturb.
  ASSERT_EQ(LoadMemory(png, rows, 2), 0);
  ASSERT_EQ(kvo_framesets, 1u);
  ASSERT_EQ(kvo_frames, 2u);
  // Four frames are two filled slots and the two free ones behind them, and fs_before likewise
  // holds one filled and one free. A row written past the count without raising it would show too.
  kvo_frame_t before[4];
  memcpy(before, kvo_frame, sizeof before);
  kvo_frameset_t fs_before[2];
  memcpy(fs_before, kvo_frameset, sizeof fs_before);
  GLint bound_before = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound_before);

  LogCapture out;
  EXPECT_EQ(kvo_loadframeset("/nonexistent/atlas.png", nullptr, 0, rows, 2), 0);
  // The whole output is compared, so a second line would fail as well as a different one.
  EXPECT_EQ(out.Take(), "[lodepng] failed to open file for reading\n");
  EXPECT_EQ(kvo_framesets, 1u);
  EXPECT_EQ(kvo_frames, 2u);
  EXPECT_EQ(0, memcmp(before, kvo_frame, sizeof before));
  EXPECT_EQ(0, memcmp(fs_before, kvo_frameset, sizeof fs_before));
  GLint bound_after = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound_after);
  EXPECT_EQ(bound_after, bound_before);
}

TEST_F(Loading, DamagedBytesReturnZeroWithLodepngsText) {
  std::vector<unsigned char> png = TestPng(4, 4);
  // Which error LodePNG meets depends on where the cut falls, so below only the prefix and the
  // single line break are checked, not the wording.
  png.resize(png.size() / 2);  // cut short
  kvo_frame_t row = Frame("a", 1, 1, 0, 0, 2, 2);
  LogCapture out;
  EXPECT_EQ(LoadMemory(png, &row, 1), 0);
  std::string text = out.Take();
  // rfind with position 0 can match only at the start of the text: a starts-with test.
  EXPECT_EQ(text.rfind("[lodepng] ", 0), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_EQ(kvo_framesets, 0u);
  EXPECT_EQ(kvo_frames, 0u);

  const unsigned char junk[] = "this is not a PNG file at all, only some words of plain text";
  LogCapture out2;
  EXPECT_EQ(kvo_loadframeset("", junk, (int32_t)sizeof junk, &row, 1), 0);
  // 28 is LodePNG's code for a wrong signature. The junk is longer than the 33 bytes of signature
  // and header, so it gets past the length check that comes before the signature is compared.
  EXPECT_EQ(out2.Take(), std::string("[lodepng] ") + lodepng_error_text(28) + "\n");
  EXPECT_EQ(kvo_framesets, 0u);
}

TEST_F(Loading, ZeroFramesStillMakesFramesetAndTexture) {
  std::vector<unsigned char> png = TestPng(8, 8);
  // With a count of 0 the rows may be null. The result 0 is the first index here, not a failure,
  // as the counts below show.
  EXPECT_EQ(LoadMemory(png, nullptr, 0), 0);
  EXPECT_EQ(kvo_framesets, 1u);
  EXPECT_EQ(kvo_frames, 0u);
  EXPECT_EQ(kvo_frameset[0].used, 1);
  EXPECT_EQ(kvo_frameset[0].size, 8u);
  // GL calls a name a texture only once it has been bound, so a name that was merely generated
  // would fail here.
  EXPECT_TRUE(glIsTexture(kvo_frameset[0].textureid));
  // A second one gets index 1: a failed load and the first success both give 0.
  EXPECT_EQ(LoadMemory(png, nullptr, 0), 1);
  EXPECT_EQ(kvo_framesets, 2u);
}

TEST_F(Loading, TextureIsBoundLinearClampedAndSizedByWidth) {
  // Not square, so without rows (which it could not serve): size is the width.
  std::vector<unsigned char> png = TestPng(16, 4);
  ASSERT_EQ(LoadMemory(png, nullptr, 0), 0);
  ASSERT_EQ(kvo_framesets, 1u);
  EXPECT_EQ(kvo_frameset[0].size, 16u);
  EXPECT_EQ(kvo_frameset[0].pixelscale, 0u);
  // 0 is none of the values expected below, so a query that wrote nothing would fail its check.
  GLint bound = 0, minf = 0, magf = 0, wraps = 0, wrapt = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  // glGetTexParameteriv reads whichever texture is bound, so this check is what ties the four
  // queries below to the loaded frameset.
  EXPECT_EQ((GLuint)bound, kvo_frameset[0].textureid);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minf);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magf);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wraps);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapt);
  // GL's default minifying filter wants mipmaps, and a texture without them counts as incomplete,
  // so the filter has to be set by the load.
  EXPECT_EQ(minf, GL_LINEAR);
  EXPECT_EQ(magf, GL_LINEAR);
  // Clamped, not GL's default repeat: a frame on the picture's edge is
  // filtered against its own edge texels (atlas_edge_test.cpp).
  EXPECT_EQ(wraps, GL_CLAMP_TO_EDGE);
  EXPECT_EQ(wrapt, GL_CLAMP_TO_EDGE);
  // GL keeps an error until it is read, so one raised during the load would still turn up here.
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(Loading, SecondLoadAppendsBehindTheFirst) {
  std::vector<unsigned char> png = TestPng(8, 8);
  kvo_frame_t a[3] = {Frame("a0", 1, 1, 0, 0, 2, 2), Frame("a1", 3, 1, 1, 0, 2, 2), Frame("a2", 5, 1, 0, 2, 1, 1)};
  kvo_frame_t b[2] = {Frame("b0", 1, 4, 0, 0, 3, 3), Frame("b1", 4, 4, 2, 2, 1, 3)};
  a[1].used = 7;  // rows bring their own `used`
  ASSERT_EQ(LoadMemory(png, a, 3), 0);
  // The second frameset gets index 1 and its rows go to slots 3 and 4, behind the three of the
  // first.
  ASSERT_EQ(LoadMemory(png, b, 2), 1);
  EXPECT_EQ(kvo_frames, 5u);
  for (int i = 0; i < 5; i++) {
    // Slot 3 must hold b[0] and slot 4 b[1]. Each is a byte copy of the caller's row, apart from
    // frameset, which the load sets to the new index.
    kvo_frame_t want = i < 3 ? a[i] : b[i - 3];
    want.frameset = i < 3 ? 0 : 1;
    EXPECT_EQ(0, memcmp(&kvo_frame[i], &want, sizeof want)) << i;
  }
  EXPECT_EQ(kvo_frame[1].used, 7u);
  EXPECT_EQ(a[0].frameset, 1u);  // the caller's rows are not written
}

TEST_F(Loading, FromMemoryNeverTouchesTheFileName) {
  std::vector<unsigned char> png = TestPng(4, 4);
  kvo_frame_t row = Frame("m", 1, 1, 0, 0, 1, 1);
  // An attempt to open a file would leave LodePNG's line in the log, so empty output shows there
  // was none.
  LogCapture out;
  EXPECT_EQ(kvo_loadframeset(nullptr, png.data(), (int32_t)png.size(), &row, 1), 0);
  EXPECT_EQ(out.Take(), "");
  EXPECT_EQ(kvo_frames, 1u);
  EXPECT_EQ(kvo_frameset[0].size, 4u);
}

// Decided: a load whose rows would carry the frame pool past 1000, or that
// finds all 20 framesets taken, is refused whole before anything is decoded:
// result 0, one "[kvo_loadframeset] ..." line, pools and GL untouched.
TEST_F(Loading, FramePoolOverflowIsRefusedWhole) {
  std::vector<unsigned char> png = TestPng(4, 4);
  // Eleven rows on top of 990 make 1001, one more than the pool holds.
  std::vector<kvo_frame_t> rows(11, Frame("r", 1, 1, 0, 0, 1, 1));
  // Only the count is raised; the slots below 990 stay as the reset left them, as these tests do
  // not read them.
  kvo_frames = 990;
  for (int i = 990; i < 1000; i++) kvo_frame[i].x1 = 4242;  // markers in the free slots
  GLint bound_before = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound_before);
  LogCapture out;
  EXPECT_EQ(LoadMemory(png, rows.data(), 11), 0);
  std::string text = out.Take();
  EXPECT_EQ(text.rfind("[kvo_loadframeset] ", 0), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  EXPECT_EQ(kvo_frames, 990u);
  EXPECT_EQ(kvo_framesets, 0u);
  // Ten of the eleven rows would have fitted, yet not one may be copied: each marker must still be
  // there.
  for (int i = 990; i < 1000; i++) EXPECT_EQ(kvo_frame[i].x1, 4242u) << i;
  GLint bound_after = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound_after);
  EXPECT_EQ(bound_after, bound_before);
  // Exactly filling the pool is fine.
  EXPECT_EQ(LoadMemory(png, rows.data(), 10), 0);
  // 990 + 10 = 1000, so the limit itself is allowed.
  EXPECT_EQ(kvo_frames, 1000u);
  EXPECT_EQ(kvo_framesets, 1u);
  // The last slot now has the row's x1 of 1 in place of the marker 4242.
  EXPECT_EQ(kvo_frame[999].x1, 1u);
  EXPECT_EQ(kvo_frame[999].frameset, 0u);
  // And then even one more row is refused.
  LogCapture out2;
  EXPECT_EQ(LoadMemory(png, rows.data(), 1), 0);
  // The result would be 0 either way, so the printed line and the unchanged counts are what show
  // the refusal.
  EXPECT_NE(out2.Take(), "");
  EXPECT_EQ(kvo_frames, 1000u);
  EXPECT_EQ(kvo_framesets, 1u);
}

TEST_F(Loading, FullFramesetPoolIsRefusedBeforeDecoding) {
  // Both the flags and the count say full, so the test does not depend on which of the two a load
  // looks at.
  for (int i = 0; i < KVO_MAX_FRAMESETS; i++) kvo_frameset[i].used = 1;
  kvo_framesets = KVO_MAX_FRAMESETS;
  kvo_frame_t row = Frame("r", 1, 1, 0, 0, 1, 1);
  LogCapture out;
  // A missing file: had it been decoded, LodePNG's line would show.
  EXPECT_EQ(kvo_loadframeset("/nonexistent/x.png", nullptr, 0, &row, 1), 0);
  std::string text = out.Take();
  EXPECT_EQ(text.rfind("[kvo_loadframeset] ", 0), 0u) << text;
  EXPECT_EQ(text.find("lodepng"), std::string::npos);
  EXPECT_EQ(kvo_framesets, (uint32_t)KVO_MAX_FRAMESETS);
  EXPECT_EQ(kvo_frames, 0u);
}

TEST_F(Loading, NegativeRowCountIsRefused) {
  std::vector<unsigned char> png = TestPng(4, 4);
  LogCapture out;
  // A negative count would slip through a plain signed test against the limit, as 0 - 1 is below
  // 1000. The picture is valid, so the count is the only ground for refusal.
  EXPECT_EQ(LoadMemory(png, nullptr, -1), 0);
  EXPECT_NE(out.Take(), "");
  EXPECT_EQ(kvo_framesets, 0u);
  EXPECT_EQ(kvo_frames, 0u);
}

// ---- kvo_loadpng ----

TEST_F(Loading, LoadPngGivesOneBlockOfRgba) {
  std::vector<unsigned char> png = TestPng(3, 2);
  kvo_image_t *img = kvo_loadpng("ignored", png.data(), (int32_t)png.size());
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->width, 3u);
  EXPECT_EQ(img->height, 2u);
  // 3 * 2 pixels of 4 bytes, rows from the top. Colour is not multiplied by alpha: at alpha 253
  // the blue would otherwise have dropped from 200 to 198.
  const uint8_t want[24] = {0, 0, 200, 255, 40, 0, 200, 254, 80, 0, 200, 253,
                            0, 40, 200, 255, 40, 40, 200, 254, 80, 40, 200, 253};
  EXPECT_EQ(0, memcmp(img->data, want, sizeof want));
  // The caller owns the image. Struct and pixels share one allocation, so this single free
  // releases both, and data must not be freed separately or used afterwards.
  free(img);
}

TEST_F(Loading, LoadPngFailureIsNullAndOneLine) {
  LogCapture out;
  // Unlike kvo_loadframeset, whose 0 is ambiguous, a failure here can be told from the result
  // alone.
  EXPECT_EQ(kvo_loadpng("/nonexistent/y.png", nullptr, 0), nullptr);
  EXPECT_EQ(out.Take(), "[lodepng] failed to open file for reading\n");
}

TEST_F(Loading, LoadPngReadsTheFile) {
  // Null data with size 0 makes the name count: the picture is read from the file.
  kvo_image_t *img = kvo_loadpng(kOutPng.c_str(), nullptr, 0);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->width, 2048u);
  EXPECT_EQ(img->height, 2048u);
  // white1.png's first row at its corner in the table is opaque and light.
  const uint8_t *p = &img->data[((size_t)demotileset[1].y1 * 2048 + demotileset[1].x1) * 4];
  EXPECT_EQ(p[3], 255);
  EXPECT_GT(p[0], 200);
  free(img);
}

// Makes a PNG of exactly the given colour type and depth. The raw bytes must already be in that
// format, packed as PNG wants them: 2-bit indices four to a byte, 16-bit samples high byte first.
std::vector<unsigned char> Encode(const unsigned char *raw, unsigned w, unsigned h, LodePNGColorType type,
                                  unsigned depth, const std::vector<std::array<uint8_t, 4>> &palette = {}) {
  LodePNGState state;
  lodepng_state_init(&state);
  // info_raw describes the input and info_png the file. With both alike the encoder converts
  // nothing.
  state.info_raw.colortype = type;
  state.info_raw.bitdepth = depth;
  state.info_png.color.colortype = type;
  state.info_png.color.bitdepth = depth;
  // Left on, the encoder could choose a smaller colour type by itself, and the test would no
  // longer cover the type it names.
  state.encoder.auto_convert = 0;
  for (const auto &c : palette) {
    // Input and file each carry their own palette, so every entry is added to both, in the same
    // order, since pixels refer to it by position.
    lodepng_palette_add(&state.info_raw, c[0], c[1], c[2], c[3]);
    lodepng_palette_add(&state.info_png.color, c[0], c[1], c[2], c[3]);
  }
  unsigned char *png = nullptr;
  size_t size = 0;
  unsigned err = lodepng_encode(&png, &size, raw, w, h, &state);
  EXPECT_EQ(err, 0u) << lodepng_error_text(err);
  lodepng_state_cleanup(&state);
  // The bytes are copied out before LodePNG's buffer, which belongs to the caller, is freed.
  std::vector<unsigned char> out(png, png + size);
  free(png);
  return out;
}

// Decodes the bytes and compares every pixel. An ASSERT in here leaves only this helper; the
// calling test goes on with its next picture.
void ExpectPixels(const std::vector<unsigned char> &png, unsigned w, unsigned h, const std::vector<uint8_t> &want) {
  kvo_image_t *img = kvo_loadpng(nullptr, png.data(), (int32_t)png.size());
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->width, w);
  EXPECT_EQ(img->height, h);
  // Must hold before the comparison below, which reads want.size() bytes from the image.
  ASSERT_EQ(want.size(), (size_t)w * h * 4);
  EXPECT_EQ(std::vector<uint8_t>(img->data, img->data + want.size()), want);
  free(img);
}

TEST_F(Loading, GreyPngArrivesAsRgba) {
  const unsigned char grey[4] = {0, 85, 170, 255};
  ExpectPixels(Encode(grey, 2, 2, LCT_GREY, 8), 2, 2,
               {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255});
  // Pairs of grey and alpha: 200, 100 becomes 200, 200, 200, 100. The second pixel keeps its grey
  // 50 although its alpha is 0.
  const unsigned char grey_alpha[4] = {200, 100, 50, 0};
  ExpectPixels(Encode(grey_alpha, 2, 1, LCT_GREY_ALPHA, 8), 2, 1, {200, 200, 200, 100, 50, 50, 50, 0});
}

TEST_F(Loading, PalettePngArrivesAsRgba) {
  const unsigned char idx[4] = {0, 1, 2, 1};
  // Index 1 appears twice and gives 0, 255, 0, 128 both times. Entry 2 is fully transparent, and
  // its blue 255 has to survive.
  ExpectPixels(Encode(idx, 4, 1, LCT_PALETTE, 8, {{{255, 0, 0, 255}}, {{0, 255, 0, 128}}, {{0, 0, 255, 0}}}), 4, 1,
               {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 0, 255, 0, 128});
  // 0x1B is 00 01 10 11 in binary, and PNG puts the leftmost pixel in the highest bits.
  const unsigned char idx2[1] = {0x1B};  // 2-bit indices 0, 1, 2, 3
  ExpectPixels(Encode(idx2, 4, 1, LCT_PALETTE, 2,
                      {{{10, 20, 30, 255}}, {{40, 50, 60, 255}}, {{70, 80, 90, 255}}, {{1, 2, 3, 4}}}),
               4, 1, {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 1, 2, 3, 4});
}

TEST_F(Loading, SixteenBitPngArrivesAsEightBitRgba) {
  // Big-endian 16-bit samples; the 8-bit result keeps the high byte.
  const unsigned char rgba16[16] = {0x12, 0x34, 0xAB, 0xCD, 0x00, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0x00, 0x80, 0x80, 0x01, 0x02, 0x7F, 0xFF};
  // Scaling with rounding would differ: 0x00FF would become 1 and 0xFF00 would become 254, where
  // the high bytes are 0x00 and 0xFF.
  ExpectPixels(Encode(rgba16, 2, 1, LCT_RGBA, 16), 2, 1, {0x12, 0xAB, 0x00, 0xFF, 0xFF, 0x80, 0x01, 0x7F});
  const unsigned char grey16[4] = {0x40, 0x00, 0xC0, 0xFF};
  ExpectPixels(Encode(grey16, 2, 1, LCT_GREY, 16), 2, 1, {0x40, 0x40, 0x40, 255, 0xC0, 0xC0, 0xC0, 255});
}

// ---- kvo_findframe ----

TEST_F(Loading, FindFrameOnEmptyPool) { EXPECT_EQ(kvo_findframe("white1.png"), -1); }

TEST_F(Loading, FindFrameFirstOfTwoEqualNamesCaseAndUsed) {
  kvo_frame[0] = Frame("x.png", 1, 1, 0, 0, 1, 1);
  kvo_frame[1] = Frame("dup.png", 1, 1, 0, 0, 1, 1);
  kvo_frame[2] = Frame("dup.png", 1, 1, 0, 0, 1, 1);
  kvo_frame[3] = Frame("unused.png", 1, 1, 0, 0, 1, 1);
  kvo_frame[3].used = 0;
  kvo_frame[4] = Frame("beyond.png", 1, 1, 0, 0, 1, 1);
  // Five slots are filled but only four count, which leaves beyond.png at index 4 just outside the
  // search.
  kvo_frames = 4;
  EXPECT_EQ(kvo_findframe("dup.png"), 1);
  EXPECT_EQ(kvo_findframe("x.png"), 0);
  // The comparison is exact: another case, a missing last letter or a trailing space each count as
  // a different name.
  EXPECT_EQ(kvo_findframe("DUP.png"), -1);
  EXPECT_EQ(kvo_findframe("dup.pn"), -1);
  EXPECT_EQ(kvo_findframe("dup.png "), -1);
  EXPECT_EQ(kvo_findframe("unused.png"), 3);   // `used` is not looked at
  EXPECT_EQ(kvo_findframe("beyond.png"), -1);  // nor anything at or past the count
  EXPECT_EQ(kvo_findframe(""), -1);
}

TEST_F(Loading, FindFrameThirtyTwoCharacterName) {
  const char full[] = "abcdefghijklmnopqrstuvwxyz012345";  // 32 characters
  static_assert(sizeof full == 33, "32 characters");
  kvo_frame[0] = Frame("other", 1, 1, 0, 0, 1, 1);
  kvo_frame[1] = Frame("", 1, 1, 0, 0, 1, 1);
  memcpy(kvo_frame[1].source_name, full, 32);  // no terminating zero byte
  // 0x41 is the letter A, so a comparison that ran on past the 32 bytes would meet more letters
  // instead of a zero and miss the match.
  kvo_frame[1].source_width = 0x41414141;      // the bytes that follow it
  kvo_frames = 2;
  // At most 32 characters are compared. That finds a name filling the whole field, and it also
  // makes longer names with the same first 32 characters match, as the next line shows.
  EXPECT_EQ(kvo_findframe(full), 1);
  EXPECT_EQ(kvo_findframe("abcdefghijklmnopqrstuvwxyz012345.png"), 1);  // whatever follows
  // Here the argument's terminating zero meets the 32nd character, 5, and differs from it; in the
  // line after, 6 meets 5 at the same place.
  EXPECT_EQ(kvo_findframe("abcdefghijklmnopqrstuvwxyz01234"), -1);      // 31 characters
  EXPECT_EQ(kvo_findframe("abcdefghijklmnopqrstuvwxyz012346"), -1);
}

// ---- the demo's atlas ----

TEST_F(Loading, DemoAtlasLoad) {
  LogCapture out;
  EXPECT_EQ(kvo_loadframeset(kOutPng.c_str(), nullptr, 0, demotileset, DEMO_TILESET_ROWS), 0);
  EXPECT_EQ(out.Take(), "");
  EXPECT_EQ(kvo_frames, 72u);
  EXPECT_EQ(kvo_framesets, 1u);
  EXPECT_EQ(kvo_frameset[0].size, 2048u);
  for (int i = 0; i < 72; i++) {
    EXPECT_EQ(kvo_frame[i].frameset, 0u) << i;
    kvo_frame_t want = demotileset[i];
    want.frameset = 0;
    EXPECT_EQ(0, memcmp(&kvo_frame[i], &want, sizeof want)) << i;
    // The table's own rows say frameset 1 while their copies in the pool say 0, so the load sets
    // the index in the copy and leaves the table alone.
    EXPECT_EQ(demotileset[i].frameset, 1u);
    // The search returns the first match, so getting i back for every row also proves that no two
    // rows share a name.
    EXPECT_EQ(kvo_findframe(demotileset[i].source_name), i);
  }
  EXPECT_EQ(kvo_findframe("smoothline0.png"), 0);
  EXPECT_EQ(kvo_findframe("white1.png"), 1);
  EXPECT_EQ(kvo_findframe("font4x5.png"), 71);
  EXPECT_EQ(kvo_findframe("out.png"), -1);
}

TEST_F(Loading, DemoAtlasMissingGoesOn) {
  LogCapture out;
  // The same 0 as a successful first load. A caller that goes on regardless finds no frames, and
  // its lookups give -1.
  EXPECT_EQ(kvo_loadframeset("/nonexistent/out.png", nullptr, 0, demotileset, DEMO_TILESET_ROWS), 0);
  EXPECT_EQ(out.Take(), "[lodepng] failed to open file for reading\n");
  EXPECT_EQ(kvo_frames, 0u);
  EXPECT_EQ(kvo_findframe("white1.png"), -1);
}

}  // namespace

// A PNG decoded ahead on a thread (kvo_loadpng_ahead): the decode that asks
// for the file then gives what it gives without it, the same pixels or the
// same failure with the same line, and the start says nothing; a decode of
// another name leaves it waiting.
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>
#include <lodepng.h>

#include "gl_support.h"
#include "support/files.h"

using namespace kvo_render_test;

namespace {

const std::string kOutPng = std::string(KVO_RUN_DIR) + "/out.png";

// What one decode leaves to observe, kept by value so that a run with a decode ahead and one
// without can be compared after the library has moved on. A failed decode keeps image false, zero
// sizes and no pixels.
struct Decoded {
  std::string said;  // the decode's messages
  std::string failure;
  bool image = false;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

// Runs one decode of path, after a kvo_loadpng_ahead of the same path when ahead is true. Each
// half has its own LogCapture, so a message from the start is reported there and cannot pass for
// one of the decode's.
Decoded Decode(const std::string &path, bool ahead) {
  Decoded d;
  if (ahead) {
    LogCapture start;
    kvo_loadpng_ahead(path.c_str());
    EXPECT_EQ(start.Take(), "") << path << ": the start of a decode ahead said something";
  }
  LogCapture decode;
  kvo_image_t *img = kvo_loadpng(path.c_str(), nullptr, 0);
  d.said = decode.Take();
  d.failure = kvo_loadpng_failure();
  if (img) {
    d.image = true;
    d.width = img->width;
    d.height = img->height;
    // Four bytes a pixel, so 5 x 3 gives 60; they are copied out before img is freed.
    d.pixels.assign(img->data, img->data + (size_t)img->width * img->height * 4);
    free(img);
  }
  return d;
}

// A picture of one colour is enough here, since the pixels are compared between two decodes and
// not with the source. LodePNG's buffer comes from malloc, so it is copied and freed.
std::string EncodeRgba(unsigned w, unsigned h) {
  std::vector<unsigned char> raw((size_t)w * h * 4, 0x7f);
  unsigned char *png = nullptr;
  size_t size = 0;
  EXPECT_EQ(lodepng_encode32(&png, &size, raw.data(), w, h), 0u);
  std::string bytes((const char *)png, size);
  free(png);
  return bytes;
}

TEST(DecodeAhead, GivesWhatTheDecodeGivesWithoutIt) {
  EnsureWindow();
  kvo_test::TempDir dir("kvo-decode-ahead");
  ASSERT_FALSE(dir.path().empty());
  const std::string small = dir.path() + "/small.png", damaged = dir.path() + "/damaged.png",
                    wide = dir.path() + "/wide.png";
  ASSERT_TRUE(kvo_test::WriteFile(small, EncodeRgba(5, 3)));
  std::string cut = EncodeRgba(64, 64);
  // Half of a valid PNG still begins as one but lacks its end, unlike the missing file, which has
  // no bytes at all.
  cut.resize(cut.size() / 2);
  ASSERT_TRUE(kvo_test::WriteFile(damaged, cut));
  // One pixel high, so that only the width breaks the limit and the file stays small.
  ASSERT_TRUE(kvo_test::WriteFile(wide, EncodeRgba(KVO_MAX_SIDE + 1, 1)));  // past any texture limit

  struct Case {
    const char *name;
    std::string path;
    bool image;
  };
  const std::vector<Case> cases = {
      {"the demo's atlas", kOutPng, true},
      {"a small picture", small, true},
      {"missing", dir.path() + "/missing.png", false},
      {"a folder", dir.path(), false},
      {"cut short", damaged, false},
      {"wider than the texture limit", wide, false},
  };
  for (const Case &c : cases) {
    // The plain decode runs first and is the reference; the table fixes only whether it yields an
    // image.
    const Decoded now = Decode(c.path, false);
    const Decoded ahead = Decode(c.path, true);
    EXPECT_EQ(now.image, c.image) << c.name << ": " << now.failure;
    EXPECT_EQ(ahead.image, now.image) << c.name;
    EXPECT_EQ(ahead.said, now.said) << c.name;
    EXPECT_EQ(ahead.failure, now.failure) << c.name;
    EXPECT_EQ(ahead.width, now.width) << c.name;
    EXPECT_EQ(ahead.height, now.height) << c.name;
    // Compared as a bool so that a mismatch prints the case's name and not the pixels.
    EXPECT_TRUE(ahead.pixels == now.pixels) << c.name;
  }
}

TEST(DecodeAhead, ADecodeOfAnotherNameLeavesItWaiting) {
  EnsureWindow();
  kvo_test::TempDir dir("kvo-decode-ahead");
  const std::string small = dir.path() + "/small.png";
  ASSERT_TRUE(kvo_test::WriteFile(small, EncodeRgba(5, 3)));
  kvo_loadpng_ahead(kOutPng.c_str());
  // Passing false starts no second decode ahead, so the one of kOutPng is still waiting here. A
  // width of 5 shows that the small file was decoded and not handed the waiting atlas.
  const Decoded other = Decode(small, false);
  EXPECT_TRUE(other.image);
  EXPECT_EQ(other.width, 5u);
  const Decoded atlas = Decode(kOutPng, false);  // takes the one decoded ahead
  EXPECT_TRUE(atlas.image);
  EXPECT_EQ(atlas.width, 2048u);
  // The wait was used up by the decode above, so this one starts from the file and serves as the
  // reference.
  EXPECT_TRUE(atlas.pixels == Decode(kOutPng, false).pixels);
}

}  // namespace

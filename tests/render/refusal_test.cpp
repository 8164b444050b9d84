// Pictures that cannot serve as a frameset: each is refused with its reason
// (kvo_loadframeset_failure), result 0 and nothing of the pools or GL
// changed, and none is decoded past what its header says it needs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "demotileset.h"
#include "gl_support.h"
#include "support/files.h"

using namespace kvo_render_test;

namespace {

// Each test starts with a GL window and empty pools and ends with them emptied again. The window
// comes first, as reading the texture limit and the GL error flag needs a current context. A test
// builds PNG bytes or a path, hands them to kvo_loadframeset, then compares the result, the reason
// and the pools.
class Refusal : public testing::Test {
 protected:
  void SetUp() override {
    EnsureWindow();
    ResetPools();
  }
  void TearDown() override { ResetPools(); }
};

// Most significant byte first, the order PNG uses for its integers: 100000 (0x000186a0) is
// appended as 00 01 86 a0.
void PutU32(std::string *s, uint32_t v) {
  for (int i = 3; i >= 0; i--) s->push_back((char)(v >> (8 * i)));
}

// The CRC that PNG chunks carry, worked bit by bit from the low end. The bytes are taken as
// unsigned char, since a signed one of 0x80 or more would spread its sign over the upper 24 bits.
uint32_t Crc32(const std::string &bytes) {
  uint32_t crc = 0xffffffffu;
  for (unsigned char b : bytes) {
    crc ^= b;
    // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // mixed in only for a set bit, without a branch.
    for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The length counts the data alone, while the CRC covers type and data but not the length. With
// empty data, as for IEND, the length is 0 and the CRC is that of the four type letters.
std::string Chunk(const char *type, const std::string &data) {
  std::string c;
  PutU32(&c, (uint32_t)data.size());
  std::string body = std::string(type, 4) + data;
  c += body;
  PutU32(&c, Crc32(body));
  return c;
}

// A valid PNG signature and header claiming w x h RGBA, an empty picture
// after it: a few dozen bytes that would ask for w * h * 4 bytes of pixels.
std::vector<unsigned char> HeaderOnlyPng(uint32_t w, uint32_t h) {
  std::string ihdr;
  PutU32(&ihdr, w);
  PutU32(&ihdr, h);
  // The length is given because the literal holds zero bytes: without it the string would end
  // after two bytes and IHDR would be 10 bytes long, not 13.
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  std::string png = "\x89PNG\r\n\x1a\n" + Chunk("IHDR", ihdr) + Chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
                    Chunk("IEND", "");
  return std::vector<unsigned char>(png.begin(), png.end());
}

GLint MaxTextureSide() {
  // A query that fails leaves this 0, which a caller can tell from a real limit.
  GLint side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
  return side;
}

// Compares with zero, not with an earlier count, so it serves only while nothing has been loaded
// since SetUp. glGetError also clears the flag it reports, so each call looks at what was raised
// since the last one.
void ExpectNothingChanged(const char *what) {
  EXPECT_EQ(kvo_framesets, 0u) << what;
  EXPECT_EQ(kvo_frames, 0u) << what;
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << what;
}

TEST_F(Refusal, AHeaderClaimingAHugePictureIsRefusedBeforeItsPixelsAreAllocated) {
  // 65 bytes whose decode would ask for 40 GB (the sanitized build would
  // abort out of memory, had the pixels been allocated).
  std::vector<unsigned char> png = HeaderOnlyPng(100000, 100000);
  LogCapture out;
  EXPECT_EQ(kvo_loadframeset(nullptr, png.data(), (int32_t)png.size(), demotileset, DEMO_TILESET_ROWS), 0);
  EXPECT_EQ(out.Take(), "");
  EXPECT_EQ(std::string(kvo_loadframeset_failure()),
            "100000x100000, larger than the GL texture limit " + std::to_string(MaxTextureSide()));
  ExpectNothingChanged("huge header");
}

TEST_F(Refusal, OnePixelWiderThanTheTextureLimitIsRefusedWithTheLimit) {
  const GLint side = MaxTextureSide();
  ASSERT_GT(side, 0);
  ASSERT_LE(side, KVO_MAX_SIDE);
  // One side breaks the limit while the other keeps the picture small; with a limit of 4096 it
  // would be 4097x4. No rows are passed, so no frame can be the cause.
  std::vector<unsigned char> png = TestPng((unsigned)side + 1, 4);
  EXPECT_EQ(kvo_loadframeset(nullptr, png.data(), (int32_t)png.size(), nullptr, 0), 0);
  EXPECT_EQ(std::string(kvo_loadframeset_failure()),
            std::to_string(side + 1) + "x4, larger than the GL texture limit " + std::to_string(side));
  ExpectNothingChanged("too wide");
}

struct TooSmallCase {
  unsigned side;
  const char *failure;
};

// The demo's table against atlases too small for it: the first row that
// falls outside is named.
TEST_F(Refusal, AnAtlasSmallerThanItsTableNamesTheFirstFrameOutside) {
  // At 2000 frame 0 fits (1781 + 10 = 1791, 383 + 100 = 483), but frame 42 ends at 1974 + 37 =
  // 2011.
  const TooSmallCase cases[] = {
      {1, "1x1, smaller than the frame table needs: frame 0 \"smoothline0.png\" (10x100 at 1781,383) falls outside it"},
      {16, "16x16, smaller than the frame table needs: frame 0 \"smoothline0.png\" (10x100 at 1781,383) falls outside it"},
      {2000, "2000x2000, smaller than the frame table needs: frame 42 \"color2.png\" (37x35 at 1974,577) falls outside it"},
  };
  for (const TooSmallCase &c : cases) {
    std::vector<unsigned char> png = TestPng(c.side, c.side);
    EXPECT_EQ(kvo_loadframeset(nullptr, png.data(), (int32_t)png.size(), demotileset, DEMO_TILESET_ROWS), 0);
    EXPECT_EQ(std::string(kvo_loadframeset_failure()), c.failure);
    ExpectNothingChanged(c.failure);
  }
  // The smallest square that holds every rectangle serves.
  std::vector<unsigned char> png = TestPng(2012, 2012);
  EXPECT_EQ(kvo_loadframeset(nullptr, png.data(), (int32_t)png.size(), demotileset, DEMO_TILESET_ROWS), 0);
  EXPECT_EQ(std::string(kvo_loadframeset_failure()), "");
  EXPECT_EQ(kvo_frames, (uint32_t)DEMO_TILESET_ROWS);
}

TEST_F(Refusal, APictureThatIsNotSquareCannotServeRows) {
  std::vector<unsigned char> png = TestPng(32, 16);
  // The 2x2 frame at 1,1 lies well inside 32x16, so only the shape of the picture is left to
  // refuse.
  kvo_frame_t row = Frame("a", 1, 1, 0, 0, 2, 2);
  EXPECT_EQ(kvo_loadframeset(nullptr, png.data(), (int32_t)png.size(), &row, 1), 0);
  EXPECT_EQ(std::string(kvo_loadframeset_failure()),
            "32x16, not square (frames are drawn with both texel axes divided by the width)");
  ExpectNothingChanged("not square");
}

TEST_F(Refusal, FilesThatCannotBeReadSayWhy) {
  kvo_test::TempDir dir("kvo-refusal");
  const std::string fifo = dir.path() + "/fifo.png", text = dir.path() + "/text.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // These 21 bytes are fewer than the 33 that a PNG signature and IHDR chunk take.
  ASSERT_TRUE(kvo_test::WriteFile(text, "this is not a picture"));
  struct Case {
    std::string path, out, failure;
  };
  const Case cases[] = {
      {dir.path() + "/missing.png", "[lodepng] failed to open file for reading\n",
       "missing"},
      // A FIFO with no writer: its open must not wait for one.
      {fifo, "[lodepng] failed to open file for reading\n", "not a regular file (a FIFO)"},
      {dir.path(), "[lodepng] failed to open file for reading\n", "not a regular file (a folder)"},
      {text, "[lodepng] PNG file is smaller than a PNG header\n",
       "not a PNG (PNG file is smaller than a PNG header)"},
  };
  for (const Case &c : cases) {
    // Made anew for each case, so that the text taken belongs to this load alone.
    LogCapture out;
    EXPECT_EQ(kvo_loadframeset(c.path.c_str(), nullptr, 0, demotileset, DEMO_TILESET_ROWS), 0);
    EXPECT_EQ(out.Take(), c.out) << c.path;
    EXPECT_EQ(std::string(kvo_loadframeset_failure()), c.failure) << c.path;
    ExpectNothingChanged(c.path.c_str());
  }
}

TEST_F(Refusal, ANegativeByteCountIsRefusedUnread) {
  std::vector<unsigned char> png = TestPng(4, 4);
  // The bytes are a whole valid picture, so the count is the only ground for refusal.
  EXPECT_EQ(kvo_loadframeset(nullptr, png.data(), -1, nullptr, 0), 0);
  EXPECT_STREQ(kvo_loadframeset_failure(), "a negative byte count (-1)");
  ExpectNothingChanged("negative count");
}

TEST_F(Refusal, ASuccessClearsTheReason) {
  std::vector<unsigned char> png = HeaderOnlyPng(100000, 100000);
  EXPECT_EQ(kvo_loadframeset(nullptr, png.data(), (int32_t)png.size(), nullptr, 0), 0);
  // Without a reason set here, the empty one below would prove nothing.
  EXPECT_STRNE(kvo_loadframeset_failure(), "");
  std::vector<unsigned char> good = TestPng(4, 4);
  EXPECT_EQ(kvo_loadframeset(nullptr, good.data(), (int32_t)good.size(), nullptr, 0), 0);
  EXPECT_STREQ(kvo_loadframeset_failure(), "");
  // One, not two: the refused picture took no place in the pool.
  EXPECT_EQ(kvo_framesets, 1u);
}

}  // namespace

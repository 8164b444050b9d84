// RGBA or BGRA as read back (bottom row first) to YUV 4:2:0, top row
// first: BT.601 limited-range values of known colours, the rows turned
// over, the chroma the mean of its 2 x 2 pixels, odd sizes with their edge
// pixels repeated, and the same bytes from either order.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture_yuv.h"

namespace {

struct Rgb {
  unsigned char r, g, b;
};
const Rgb kRed = {255, 0, 0}, kBlue = {0, 0, 255}, kWhite = {255, 255, 255}, kBlack = {0, 0, 0};

// The frame as GL reads it back: rows given top first, stored bottom first,
// in RGBA or BGRA.
std::vector<unsigned char> BottomUp(const std::vector<std::vector<Rgb>> &rows, bool bgra) {
  std::vector<unsigned char> out;
  for (size_t y = rows.size(); y-- > 0;)
    for (const Rgb &p : rows[y]) {
      if (bgra) out.insert(out.end(), {p.b, p.g, p.r, 77});
      else out.insert(out.end(), {p.r, p.g, p.b, 77});
    }
  return out;
}

struct YuvCase {
  const char *name;
  std::vector<std::vector<Rgb>> rows;  // top row first
  std::vector<int> y, u, v;            // top row first
};

const YuvCase kCases[] = {
    // Solid colours: BT.601's Y, U and V for each.
    {"White", {{kWhite, kWhite}, {kWhite, kWhite}}, {235, 235, 235, 235}, {128}, {128}},
    {"Black", {{kBlack, kBlack}, {kBlack, kBlack}}, {16, 16, 16, 16}, {128}, {128}},
    {"Red", {{kRed, kRed}, {kRed, kRed}}, {82, 82, 82, 82}, {90}, {240}},
    {"Blue", {{kBlue, kBlue}, {kBlue, kBlue}}, {41, 41, 41, 41}, {240}, {110}},
    // Half red, half blue: the chroma of the mean, not of one pixel.
    {"MeanOfFour", {{kRed, kBlue}, {kBlue, kRed}}, {82, 41, 41, 82}, {165}, {175}},
    // 3 x 3: red and blue above white and black; the last column and row
    // have no partner and stand for themselves.
    {"OddSize",
     {{kRed, kRed, kBlue}, {kRed, kRed, kBlue}, {kWhite, kWhite, kBlack}},
     {82, 82, 41, 82, 82, 41, 235, 235, 16},
     {90, 240, 128, 128},
     {240, 110, 128, 128}},
    // One row: the top row of the picture is the only one.
    {"OneRow", {{kWhite, kBlack, kRed}}, {235, 16, 82}, {128, 90}, {128, 240}},
};

class YuvTest : public ::testing::TestWithParam<YuvCase> {};

TEST_P(YuvTest, PlanesHoldBt601ValuesTopRowFirst) {
  const YuvCase &c = GetParam();
  const int h = (int)c.rows.size(), w = (int)c.rows[0].size();
  for (bool bgra : {false, true}) {
    SCOPED_TRACE(bgra ? "BGRA" : "RGBA");
    const std::vector<unsigned char> pixels = BottomUp(c.rows, bgra);
    const size_t size = capture_yuv420p_size(w, h);
    ASSERT_EQ(size, c.y.size() + c.u.size() + c.v.size());
    // One byte more than the picture, to see that nothing is written past it.
    std::vector<unsigned char> yuv(size + 1, 0xEE);
    capture_bottom_up_to_yuv420p(pixels.data(), w, h, bgra, yuv.data());
    std::vector<int> got(yuv.begin(), yuv.end() - 1), want = c.y;
    want.insert(want.end(), c.u.begin(), c.u.end());
    want.insert(want.end(), c.v.begin(), c.v.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(yuv.back(), 0xEE);
  }
}

// Every colour of a wide picture (the loops' vectorised bodies and their
// tails): BGRA gives the bytes RGBA does.
TEST(YuvOrder, BgraGivesTheBytesOfRgba) {
  const int w = 67, h = 5;
  std::vector<std::vector<Rgb>> rows((size_t)h, std::vector<Rgb>((size_t)w));
  unsigned seed = 7;
  for (auto &row : rows)
    for (Rgb &p : row) {
      seed = seed * 1103515245u + 12345u;
      p = {(unsigned char)(seed >> 24), (unsigned char)(seed >> 16), (unsigned char)(seed >> 8)};
    }
  std::vector<unsigned char> a(capture_yuv420p_size(w, h)), b(a.size());
  capture_bottom_up_to_yuv420p(BottomUp(rows, false).data(), w, h, false, a.data());
  capture_bottom_up_to_yuv420p(BottomUp(rows, true).data(), w, h, true, b.data());
  EXPECT_TRUE(a == b);
}

INSTANTIATE_TEST_SUITE_P(Frames, YuvTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<YuvCase> &i) { return i.param.name; });

TEST(YuvSize, IsTheLumaAndTwoChromaPlanesRoundedUp) {
  EXPECT_EQ(capture_yuv420p_size(1280, 720), 1280u * 720 * 3 / 2);
  EXPECT_EQ(capture_yuv420p_size(3, 3), 9u + 2 * 4);
  EXPECT_EQ(capture_yuv420p_size(1, 1), 3u);
}

}  // namespace

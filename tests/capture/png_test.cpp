// A PNG frame: the rows turned over from the read-back, the file named by
// its number, and a file that cannot be written named in one line.
#include <lodepng.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture_png.h"
#include "support/files.h"

namespace {

TEST(CapturePng, IsTheFrameTopRowFirst) {
  kvo_test::TempDir dir("kvo-png-frame");
  CaptureFrame f;
  f.number = 42;
  f.width = 3;
  f.height = 2;
  // Bottom row first, as read back: the bottom row is all 200s.
  f.pixels = {200, 200, 200, 255, 200, 200, 200, 255, 200, 200, 200, 255,
              1, 2, 3, 255, 4, 5, 6, 128, 7, 8, 9, 0};
  ASSERT_EQ(capture_png_write(f, dir.path()), "");
  EXPECT_EQ(capture_png_path(dir.path(), 42), dir.path() + "/frame-000042.png");
  unsigned char *rgba = nullptr;
  unsigned w = 0, h = 0;
  ASSERT_EQ(lodepng_decode32_file(&rgba, &w, &h, (dir.path() + "/frame-000042.png").c_str()), 0u);
  std::vector<unsigned char> got(rgba, rgba + (size_t)w * h * 4);
  free(rgba);
  EXPECT_EQ(w, 3u);
  EXPECT_EQ(h, 2u);
  const std::vector<unsigned char> want = {1, 2, 3, 255, 4, 5, 6, 128, 7, 8, 9, 0,
                                           200, 200, 200, 255, 200, 200, 200, 255, 200, 200, 200, 255};
  EXPECT_EQ(got, want);
}

TEST(CapturePng, AFileThatCannotBeWrittenIsOneLine) {
  CaptureFrame f;
  f.number = 7;
  f.width = f.height = 1;
  f.pixels = {1, 2, 3, 4};
  EXPECT_EQ(capture_png_write(f, "/dev/full/none"),
            "cannot write /dev/full/none/frame-000007.png: Not a folder");
}

}  // namespace

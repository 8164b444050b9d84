// The atlas "out.png" that cannot serve the show: LodePNG's line where it is
// LodePNG that cannot read it, then one line saying the show cannot start
// and why, both on standard error, and status 1; nothing of a show is
// played and nothing is written on standard output.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lodepng.h>

#include "run_folder.h"

namespace {

std::string Png(unsigned w, unsigned h) {
  std::vector<unsigned char> rgba((size_t)w * h * 4, 255), png;
  EXPECT_EQ(lodepng::encode(png, rgba, w, h), 0u);
  return std::string(png.begin(), png.end());
}

// The first 33 bytes of a w x h PNG: its signature and header, nothing after.
std::string HeaderOnly(unsigned w, unsigned h) {
  std::vector<unsigned char> rgba(4, 255), png;
  EXPECT_EQ(lodepng::encode(png, rgba, 1, 1), 0u);
  std::string s(png.begin(), png.begin() + 33);
  for (int i = 0; i < 4; i++) {
    s[16 + i] = (char)(w >> (24 - 8 * i));
    s[20 + i] = (char)(h >> (24 - 8 * i));
  }
  // The header's CRC over "IHDR" and its 13 bytes.
  uint32_t crc = 0xffffffffu;
  for (int i = 12; i < 29; i++) {
    crc ^= (unsigned char)s[i];
    for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  crc = ~crc;
  for (int i = 0; i < 4; i++) s[29 + i] = (char)(crc >> (24 - 8 * i));
  return s;
}

struct AtlasCase {
  const char *name;
  void (*make)(const std::string &path);
  const char *lodepng;  // LodePNG's line first, "" for none, null for one of some text
  const char *said;  // standard error, between "kvodemo: out.png: " and the consequence
};

void Write(const std::string &path, const std::string &bytes) {
  ASSERT_TRUE(kvo_test::WriteFile(path, bytes)) << path;
}

const AtlasCase kCases[] = {
    {"Missing", [](const std::string &) {}, "[lodepng] failed to open file for reading\n",
     "missing"},
    // Without O_NONBLOCK the open of a FIFO nobody writes waits for ever.
    {"Fifo", [](const std::string &p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
     "[lodepng] failed to open file for reading\n", "not a regular file (a FIFO)"},
    {"Folder", [](const std::string &p) { ASSERT_EQ(mkdir(p.c_str(), 0777), 0); },
     "[lodepng] failed to open file for reading\n", "not a regular file (a folder)"},
    {"NotAPng", [](const std::string &p) { Write(p, "GIF89a and the rest of some other picture"); },
     "[lodepng] incorrect PNG signature, it's no PNG or corrupted\n",
     "not a PNG (incorrect PNG signature, it's no PNG or corrupted)"},
    {"CutShort", [](const std::string &p) { Write(p, Png(1024, 1024).substr(0, 200)); }, nullptr,
     "a damaged PNG ("},
    // A header the frame table fits, the picture damaged behind it: the
    // load goes on past the header, and its end comes with the decode.
    {"CutShortPastAFittingHeader",
     [](const std::string &p) {
       const std::string png = Png(2048, 2048);
       Write(p, png.substr(0, png.size() / 2));
     },
     nullptr, "a damaged PNG ("},
    // A few dozen bytes whose pixels would take 40 GB.
    {"HeaderClaimsAHugePicture", [](const std::string &p) { Write(p, HeaderOnly(100000, 100000)); }, "",
     "100000x100000, larger than the GL texture limit 16384"},
    {"WiderThanTheTextureLimit", [](const std::string &p) { Write(p, Png(16385, 4)); }, "",
     "16385x4, larger than the GL texture limit 16384"},
    {"TooSmall", [](const std::string &p) { Write(p, Png(16, 16)); }, "",
     "16x16, smaller than the frame table needs: frame 0 \"smoothline0.png\" (10x100 at 1781,383) falls outside it"},
    {"OnePixel", [](const std::string &p) { Write(p, Png(1, 1)); }, "",
     "1x1, smaller than the frame table needs: frame 0 \"smoothline0.png\" (10x100 at 1781,383) falls outside it"},
    {"NotSquare", [](const std::string &p) { Write(p, Png(1024, 512)); }, "",
     "1024x512, not square (frames are drawn with both texel axes divided by the width)"},
};

class Atlas : public ::testing::TestWithParam<AtlasCase> {};

TEST_P(Atlas, TheShowDoesNotStartAndSaysWhy) {
  inputs::RunFolder run;
  run.Remove("out.png");
  GetParam().make(run / "out.png");
  kvo_test::RunResult r = run.Run({{"KVO_FRAMES", "3"}}, 60);
  EXPECT_EQ(r.status, 1) << kvo_test::Describe(r);
  EXPECT_EQ(r.out, "");
  const std::vector<std::string> lines = kvo_test::Lines(r.err);
  size_t said = 0;
  if (!GetParam().lodepng) {
    ASSERT_FALSE(lines.empty()) << r.err;
    EXPECT_EQ(lines[0].rfind("kvodemo: [lodepng] ", 0), 0u) << r.err;
    said = 1;
  } else if (*GetParam().lodepng) {
    ASSERT_FALSE(lines.empty()) << r.err;
    EXPECT_EQ(lines[0] + "\n", std::string("kvodemo: ") + GetParam().lodepng) << r.err;
    said = 1;
  }
  ASSERT_EQ(lines.size(), said + 1) << r.err;
  const std::string &line = lines[said];
  EXPECT_EQ(line.rfind(std::string("kvodemo: out.png: ") + GetParam().said, 0), 0u) << r.err;
  const std::string end = "; the show cannot start without its atlas";
  ASSERT_GT(line.size(), end.size());
  EXPECT_EQ(line.substr(line.size() - end.size()), end);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Atlas, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AtlasCase> &i) { return i.param.name; });

// With a capture asked for, a show that never started records nothing and
// says no "written" line.
TEST(AtlasCapture, AShowThatCannotStartClaimsNoCapture) {
  inputs::RunFolder run;
  run.Remove("out.png");
  kvo_test::RunResult r = run.Run({{"KVO_FRAMES", "3"}, {"KVO_CAPTURE", run / "cap"}}, 60);
  EXPECT_EQ(r.status, 1) << kvo_test::Describe(r);
  EXPECT_EQ(r.err.find("written"), std::string::npos) << r.err;
  EXPECT_TRUE(kvo_test::ListDir(run / "cap", "frame-").empty());
}

}  // namespace

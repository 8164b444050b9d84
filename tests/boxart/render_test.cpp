// "boxart render" on the headless window layer with the real atlas: the
// picture comes out top row first, over the asked-for grey, with only the
// asked-for number of sprites. One window per process, so one render.
#include <gtest/gtest.h>
#include <lodepng.h>
#include <unistd.h>

#include <fstream>

#include "boxcli.h"

namespace {

struct picture {
  std::vector<unsigned char> rgba;
  unsigned w = 0, h = 0;
  const unsigned char *at(unsigned x, unsigned y) const { return &rgba[((size_t)y * w + x) * 4]; }
};

TEST(BoxartRender, DrawsTopRowFirstOverTheGreyWithTheCountAsked) {
  const std::string dir = std::string(::testing::TempDir()) + "/boxart_render_" + std::to_string(getpid());
  const std::string txt = dir + ".txt", dat = dir + ".dat", png = dir + ".png";
  // A red box in the upper left, a blue one in the lower right that --count 1 leaves out.
  std::ofstream(txt) << "frame red1.png\nsprite 40 30\nframe blue1.png\nsprite 500 240\n";
  std::vector<std::string> build = {"boxart", "build", txt, dat};
  std::vector<std::string> render = {"boxart", "render", dat, png, "--atlas", KVO_RUN_DIR "/out.png",
                                     "--bg", "40", "--count", "1"};
  for (auto *args : {&build, &render}) {
    std::vector<char *> argv;
    for (std::string &a : *args) argv.push_back(&a[0]);
    ASSERT_EQ(boxart_main((int)argv.size(), argv.data()), 0) << (*args)[1];
  }
  picture p;
  ASSERT_EQ(lodepng::decode(p.rgba, p.w, p.h, png), 0u);
  ASSERT_EQ(p.w, 640u);
  ASSERT_EQ(p.h, 360u);
  const unsigned char *red = p.at(90, 80);  // inside the red box (41..138, 31..128)
  EXPECT_GT(red[0], 150);
  EXPECT_LT(red[2], 100);
  for (auto xy : {std::pair<unsigned, unsigned>{5, 5}, {90, 300}, {550, 290}, {630, 350}}) {
    const unsigned char *px = p.at(xy.first, xy.second);
    EXPECT_EQ(px[0], 40) << xy.first << "," << xy.second;
    EXPECT_EQ(px[1], 40);
    EXPECT_EQ(px[2], 40);
    EXPECT_EQ(px[3], 255);
  }
  for (auto &f : {txt, dat, png}) remove(f.c_str());
}

}  // namespace

// "boxart render" on the headless window layer with the real atlas: the
// picture comes out top row first, over the asked-for grey, with only the
// asked-for number of sprites. One window per process, so one render.
#include <gtest/gtest.h>
#include <lodepng.h>
#include <signal.h>
#include <sys/resource.h>

#include "run_boxart.h"
#include "support/capture.h"
#include "support/files.h"
#include "support/process.h"

namespace {

struct picture {
  std::vector<unsigned char> rgba;
  unsigned w = 0, h = 0;
  const unsigned char *at(unsigned x, unsigned y) const { return &rgba[((size_t)y * w + x) * 4]; }
};

TEST(BoxartRender, DrawsTopRowFirstOverTheGreyWithTheCountAsked) {
  const kvo_test::TempDir dir("kvo-boxart-render");
  ASSERT_FALSE(dir.path().empty());
  const std::string txt = dir.path() + "/a.txt", dat = dir.path() + "/a.dat",
                    png = dir.path() + "/a.png";
  // A red box in the upper left, a blue one in the lower right that --count 1 leaves out.
  ASSERT_TRUE(kvo_test::WriteFile(txt, "frame red1.png\nsprite 40 30\nframe blue1.png\nsprite 500 240\n"));
  ASSERT_EQ(run_boxart({"build", txt, dat}), 0);
  ASSERT_EQ(run_boxart({"render", dat, png, "--atlas", KVO_RUN_DIR "/out.png", "--bg", "40",
                        "--count", "1"}),
            0);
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
}

// Sprites whose frame name the atlas lacks are not drawn, and the count of
// those drawn says so: the warning and the count agree.
TEST(BoxartRender, CountsOnlyTheSpritesItDrew) {
  const kvo_test::TempDir dir("kvo-boxart-render");
  const std::string txt = dir.path() + "/a.txt", dat = dir.path() + "/a.dat",
                    png = dir.path() + "/a.png";
  ASSERT_TRUE(kvo_test::WriteFile(txt, "frame \"\"\nsprite 1 1\nsprite 2 2\nframe red1.png\nsprite 40 30\n"));
  ASSERT_EQ(run_boxart({"build", txt, dat}), 0);
  kvo_test::StdoutCapture out;
  kvo_test::StderrCapture err;
  ASSERT_EQ(run_boxart({"render", dat, png, "--atlas", KVO_RUN_DIR "/out.png"}), 0);
  EXPECT_EQ(out.Take(), dat + ": 1 sprites drawn into " + png + " (640x360)\n");
  const std::string said = err.Take();
  EXPECT_NE(said.find(dat + ": 2 of 3 sprites have no frame and are not drawn\n"), std::string::npos) << said;
}

// A picture that does not all reach the disk is not "drawn into" it, and
// the picture that was there stays (the disk's limit is the process's file
// size limit here, as a full disk would stop the write).
TEST(BoxartRender, APictureThatCannotBeWrittenIsStatusOneAndTheOldOneStays) {
  const kvo_test::TempDir dir("kvo-boxart-render");
  const std::string txt = dir.path() + "/a.txt", dat = dir.path() + "/a.dat",
                    png = dir.path() + "/a.png";
  ASSERT_TRUE(kvo_test::WriteFile(txt, "frame red1.png\nsprite 40 30\n"));
  ASSERT_EQ(run_boxart({"build", txt, dat}), 0);
  ASSERT_TRUE(kvo_test::WriteFile(png, "the picture before"));
  const kvo_test::RunResult r = kvo_test::RunForked([&] {
    signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {1000, 1000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 9;
    return run_boxart({"render", dat, png, "--atlas", KVO_RUN_DIR "/out.png"});
  });
  EXPECT_EQ(r.status, 1) << kvo_test::Describe(r);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("boxart: " + png + ": cannot be written (File too large)\n"), std::string::npos) << r.err;
  std::string bytes;
  ASSERT_TRUE(kvo_test::ReadFile(png, &bytes));
  EXPECT_EQ(bytes, "the picture before");
  EXPECT_EQ(kvo_test::ListDir(dir.path()), (std::vector<std::string>{"a.dat", "a.png", "a.txt"}));
}

}  // namespace

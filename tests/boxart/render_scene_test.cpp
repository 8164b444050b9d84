// "boxart render --scene NAME": the scene's file over its grey, taken from
// the demo's scene table, is the picture of that file rendered by hand with
// the grey the show clears to. Each render is a boxart process of its own
// (one window per process).
#include <gtest/gtest.h>
#include <lodepng.h>

#include "support/files.h"
#include "support/process.h"

namespace {

kvo_test::RunResult Boxart(const std::vector<std::string> &args) {
  std::vector<std::string> argv = {KVO_BOXART};
  argv.insert(argv.end(), args.begin(), args.end());
  return kvo_test::Run(argv, {}, 60000, KVO_RUN_DIR);
}

TEST(BoxartRenderScene, IsTheScenesFileOverItsGrey) {
  const kvo_test::TempDir dir("kvo-boxart-scene");
  ASSERT_FALSE(dir.path().empty());
  // A scene over white and one over black, from the table: 255 and 0.
  const struct {
    const char *scene, *file, *grey;
  } cases[] = {{"beat3", "data/beat3.dat", "255"}, {"cred2", "data/ferolin.dat", "0"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.scene);
    const std::string by_scene = dir.path() + "/" + c.scene + "-scene.png",
                      by_hand = dir.path() + "/" + c.scene + "-hand.png";
    kvo_test::RunResult r = Boxart({"render", "--scene", c.scene, by_scene, "--tics", "7"});
    ASSERT_EQ(r.status, 0) << kvo_test::Describe(r);
    EXPECT_NE(r.out.find(std::string("scene ") + c.scene + ": " + c.file + " over grey " + c.grey),
              std::string::npos)
        << r.out;
    r = Boxart({"render", c.file, by_hand, "--bg", c.grey, "--tics", "7"});
    ASSERT_EQ(r.status, 0) << kvo_test::Describe(r);
    std::string a, b;
    ASSERT_TRUE(kvo_test::ReadFile(by_scene, &a));
    ASSERT_TRUE(kvo_test::ReadFile(by_hand, &b));
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "the scene's picture is not its file's over its grey";
  }
}

// A scene without a file is its grey alone; a name the table lacks is
// status 2 with the names it has.
TEST(BoxartRenderScene, ASceneWithoutAFileIsItsGreyAndAnUnknownOneIsRefused) {
  const kvo_test::TempDir dir("kvo-boxart-scene");
  const std::string png = dir.path() + "/hello.png";
  kvo_test::RunResult r = Boxart({"render", "--scene", "hello", png});
  ASSERT_EQ(r.status, 0) << kvo_test::Describe(r);
  std::vector<unsigned char> rgba;
  unsigned w = 0, h = 0;
  ASSERT_EQ(lodepng::decode(rgba, w, h, png), 0u);
  ASSERT_EQ(w * h * 4, rgba.size());
  for (size_t i = 0; i < rgba.size(); i++) ASSERT_EQ(rgba[i], 255) << "byte " << i;

  r = Boxart({"render", "--scene", "nope", dir.path() + "/nope.png"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("boxart: render: no scene \"nope\" in the scene table (black fade hello"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(kvo_test::Exists(dir.path() + "/nope.png"));
}

}  // namespace

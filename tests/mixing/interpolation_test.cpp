// The show's music interpolates between a sample's points unless
// KVO_INTERPOLATION=0: a sine recorded at 8363 Hz, 16 points a period, is
// heard as a sine (523 Hz) and not with the images of the held points
// around 8363 Hz and its multiples. Measured in the capture's music.wav.
#include <gtest/gtest.h>

#include "support.h"

using namespace mixing;

namespace {

struct Case {
  const char *name;
  Env env;
  bool interpolated;
};

TEST(Interpolation, LowRateSampleHasNoImagesUnlessTurnedOff) {
  const Case cases[] = {
      {"default", {}, true},
      {"on", {{"KVO_INTERPOLATION", "1"}}, true},
      {"off", {{"KVO_INTERPOLATION", "0"}}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int16_t> pcm;
    std::string why;
    ASSERT_TRUE(CaptureMusic(std::string("lowrate-") + c.name, Fixture("lowrate.xm"), c.env, &pcm,
                             &why))
        << why;
    // The tone is 523 Hz; everything above 2 kHz is images. Held points
    // put them 19 dB below the tone, interpolation 45 dB (libopenmpt 74).
    const double images = EnergyAboveDb(pcm, 2000);
    printf("%s: energy above 2 kHz %.1f dB\n", c.name, images);
    ASSERT_LT(images, 0.0) << "no tone in the recording";
    if (c.interpolated)
      EXPECT_LT(images, -35.0);
    else
      EXPECT_GT(images, -30.0);
  }
}

}  // namespace

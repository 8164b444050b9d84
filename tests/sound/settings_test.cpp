// KVO_AUDIO, KVO_AV_OFFSET and KVO_INTERPOLATION values that are not understood: one line
// naming what is valid, status 2, before any window or sound is opened.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "support.h"
#include "support/time_bound.h"

using namespace sound;

namespace {

// The line is the whole of what the demo must write to stderr, newline included, since the test
// compares for equality.
struct Bad {
  const char *variable, *value, *line;
};

// Near misses as well as nonsense: "Pulse" fails on its capital alone, "40ms" on its unit, 20000
// on the range, and "01" although its number would be 1.
const Bad kBad[] = {
    {"KVO_AUDIO", "oss", "kvodemo: KVO_AUDIO \"oss\" is not one of pulse, alsa, sdl, none\n"},
    {"KVO_AUDIO", "Pulse", "kvodemo: KVO_AUDIO \"Pulse\" is not one of pulse, alsa, sdl, none\n"},
    {"KVO_AV_OFFSET", "40ms",
     "kvodemo: KVO_AV_OFFSET \"40ms\" is not a whole number of milliseconds from -10000 to "
     "10000\n"},
    {"KVO_AV_OFFSET", "20000",
     "kvodemo: KVO_AV_OFFSET \"20000\" is not a whole number of milliseconds from -10000 to "
     "10000\n"},
    {"KVO_INTERPOLATION", "yes", "kvodemo: KVO_INTERPOLATION \"yes\" is not 0 or 1\n"},
    {"KVO_INTERPOLATION", "01", "kvodemo: KVO_INTERPOLATION \"01\" is not 0 or 1\n"},
};

TEST(SoundSettings, UnknownValuesEndWithStatusTwo) {
  for (const Bad &b : kBad) {
    SCOPED_TRACE(std::string(b.variable) + "=" + b.value);
    Env env = HeadlessEnv();
    env.push_back({b.variable, b.value});
    Demo demo(env);
    // A demo that took the bad value and played on would fail here, and its status means nothing
    // until it has ended.
    ASSERT_TRUE(demo.Wait(kvo_test::HangMs(20000)));
    EXPECT_TRUE(WIFEXITED(demo.status()) && WEXITSTATUS(demo.status()) == 2)
        << "wait status " << demo.status();
    // Equality also rules out a second line, such as the one that says which sound output plays.
    EXPECT_EQ(demo.Stderr(), b.line);
  }
}

// Valid settings pass: the silent path here, with the offset accepted.
TEST(SoundSettings, ValidOffsetIsAccepted) {
  Env env = HeadlessEnv();
  env.push_back({"KVO_AV_OFFSET", "-40"});
  env.push_back({"KVO_AUDIO", "none"});
  // Three frames let the show end by itself with status 0.
  env.push_back({"KVO_FRAMES", "3"});
  Demo demo(env);
  ASSERT_TRUE(demo.Wait(kvo_test::HangMs(20000)));
  EXPECT_TRUE(WIFEXITED(demo.status()) && WEXITSTATUS(demo.status()) == 0) << demo.Stderr();
  EXPECT_EQ(demo.Stderr(), "kvodemo: sound: none (KVO_AUDIO=none); the song plays silently, in time\n");
}

}  // namespace

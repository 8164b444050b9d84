// Where MikMod_Init("") settles on libmikmod's "nosound" driver (a machine
// where no real driver even claims to be present), playxm treats it as a
// failed set-up: the message, then the song on the clock driver at its
// proper pace. Here the landing on nosound is arranged by naming it as the
// device before playxm (its ordinal found in a child process, since the
// driver list can be registered only once per process).
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include "music_drivers.h"
#include "playxm.h"
#include "support.h"
#include "support/process.h"

namespace {

// The driver list can be registered only once per process: look in a fork.
int nosound_ordinal() {
  const kvo_test::RunResult r = kvo_test::RunForked([] {
    MikMod_RegisterAllDrivers();
    char alias[] = "nosound";
    return printf("%d", MikMod_DriverFromAlias(alias)) > 0 ? 0 : 1;
  });
  return r.status == 0 ? atoi(r.out.c_str()) : 0;
}

TEST(PlayxmNosound, LandingOnNosoundCountsAsNoSoundDevice) {
  ASSERT_FALSE(enter_scratch_dir(true).empty());
  const int ordinal = nosound_ordinal();
  ASSERT_GT(ordinal, 0);
  md_device = (UWORD)ordinal;

  const PlayxmCall first = call_playxm();
  EXPECT_EQ(first.err, kDriverMessage);
  EXPECT_EQ(first.rc, -1);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(md_driver, &music_clock_driver);

  // Two seconds of frames: the position keeps to the clock.
  const PaceCheck pace = follow_the_clock(first.returned_at, 2.0);
  EXPECT_LE(pace.worst, 1) << pace.worst_at;
  EXPECT_FALSE(pace.went_back);
  EXPECT_GE(xmtrack * 64 + xmrow, 15);
  EXPECT_LE(xmtrack * 64 + xmrow, 18);
}

}  // namespace

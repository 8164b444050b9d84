// Where MikMod_Init("") settles on libmikmod's "nosound" driver (a machine
// where no real driver even claims to be present), playxm treats it as a
// failed set-up: the message, then the song on the clock driver at its
// proper pace. Here the landing on nosound is arranged by naming it as the
// device before playxm (its ordinal found in a child process, since the
// driver list can be registered only once per process).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "music_drivers.h"
#include "playxm.h"
#include "support.h"

namespace {

int nosound_ordinal() {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    MikMod_RegisterAllDrivers();
    char alias[] = "nosound";
    const int n = MikMod_DriverFromAlias(alias);
    _exit(write(fds[1], &n, sizeof n) == (ssize_t)sizeof n ? 0 : 1);
  }
  close(fds[1]);
  int n = 0;
  if (read(fds[0], &n, sizeof n) != (ssize_t)sizeof n) n = 0;
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return n;
}

TEST(PlayxmNosound, LandingOnNosoundCountsAsNoSoundDevice) {
  ASSERT_FALSE(enter_scratch_dir(true).empty());
  const int ordinal = nosound_ordinal();
  ASSERT_GT(ordinal, 0);
  md_device = (UWORD)ordinal;

  StderrCapture err;
  err.begin();
  const int rc = playxm();
  const double started = monotonic_seconds();
  const std::string text = err.end();
  EXPECT_EQ(text, driver_message());
  EXPECT_EQ(rc, -1);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(md_driver, &music_clock_driver);

  // Two seconds of frames: the position keeps to the clock.
  int worst = 0;
  while (monotonic_seconds() < started + 2.0) {
    const double before = monotonic_seconds();
    xmupdate();
    const double after = monotonic_seconds();
    const int beat = xmtrack * 64 + xmrow;
    const int earliest = (int)((before - started) / kSecondsPerRow);
    const int latest = (int)((after - started) / kSecondsPerRow);
    const int off = beat < earliest ? earliest - beat : beat > latest ? beat - latest : 0;
    worst = off > worst ? off : worst;
    usleep(16000);
  }
  EXPECT_LE(worst, 1);
  EXPECT_GE(xmtrack * 64 + xmrow, 15);
  EXPECT_LE(xmtrack * 64 + xmrow, 18);
}

}  // namespace

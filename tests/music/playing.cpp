// The helpers that play: in an object of their own, so that the tests of
// the song file alone link without the player.
#include <unistd.h>

#include "playxm.h"
#include "support.h"
#include "support/capture.h"
#include "support/clock.h"

// The clock is read as soon as playxm returns and before the captured text is taken, so that the
// time taken to collect the text does not shift the start used for pace checks.
PlayxmCall call_playxm() {
  kvo_test::StderrCapture err;
  const int rc = playxm();
  const double returned_at = kvo_test::MonotonicSeconds();
  return PlayxmCall{rc, err.Take(), returned_at};
}

PaceCheck follow_the_clock(double started, double seconds) {
  PaceCheck c;
  while (kvo_test::MonotonicSeconds() < started + seconds) {
    const double before = kvo_test::MonotonicSeconds();
    xmupdate();
    const double after = kvo_test::MonotonicSeconds();
    const int beat = song_timing().RowsBefore(xmtrack) + xmrow;
    // The update happens somewhere between before and after, so any row due in that span is right.
    // With 6..7 due, row 9 is off by 2 and row 5 by 1.
    const int earliest = (int)((before - started) / song_seconds_per_row());
    const int latest = (int)((after - started) / song_seconds_per_row());
    const int off = beat < earliest ? earliest - beat : beat > latest ? beat - latest : 0;
    if (off > c.worst) {
      c.worst = off;
      c.worst_at = "frame " + std::to_string(c.frames) + ": row " + std::to_string(beat) +
                   " where " + std::to_string(earliest) + ".." + std::to_string(latest) +
                   " was due";
    }
    // Compares with the previous frame's row, so last is updated only afterwards.
    if (beat < c.last) c.went_back = true;
    c.last = beat;
    c.frames++;
    usleep(16000);
  }
  return c;
}
